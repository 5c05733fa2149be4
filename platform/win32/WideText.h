#pragma once

#include <string>
#include <string_view>

// The system speaks UTF-16; the program's strings are UTF-8.
namespace kesmo::win32 {

std::string utf8(std::wstring_view text);
std::wstring wide(std::string_view text);

} // namespace kesmo::win32
