#pragma once

#include "model/TextFormat.h"

#include <span>
#include <string>
#include <string_view>

namespace kesmo {

// The name of an undo step in both languages: "Music Left band 3 gain" / "音乐左 第3段 增益".
using StepName = BilingualText;

// A field path of the catalogue ("musicLeft.eq[2].gain") in words.
StepName fieldWords(std::string_view path);
// The fields one step changed, in offset order: one field by its words, several of one block
// by their common part, fields of several blocks by the first two and a count.
StepName describeFields(std::span<const std::string> paths);

} // namespace kesmo
