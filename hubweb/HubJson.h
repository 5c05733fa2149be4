#pragma once

#include "hublog/HubLog.h"
#include "hubweb/RoomSnapshot.h"

#include <nlohmann/json.hpp>
#include <string>

namespace kesmo {

nlohmann::json roomJson(const RoomSnapshot& room);
nlohmann::json logEntryJson(const LogEntry& entry);

// Compact text; bytes that are not UTF-8 (a mode name as the processor stores it) become U+FFFD
// instead of failing the whole answer.
std::string jsonText(const nlohmann::json& value);

} // namespace kesmo
