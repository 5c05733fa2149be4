#pragma once

#include <functional>
#include <string>

// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

namespace kesmo::win32 {

// Calls `visit` for each present device of a device-interface class with the set it belongs
// to, the device and the path that opens it.
void forEachDeviceInterface(
    const GUID& interfaceClass,
    const std::function<void(HDEVINFO, SP_DEVINFO_DATA&, const std::wstring&)>& visit);

} // namespace kesmo::win32
