/*
 * Lists the present devices of one device-interface class through SetupAPI and passes each
 * device's record and opening path to a callback. The device-info set is destroyed once the loop
 * ends, so the set handle given to the callback is usable only during that call.
 */
#include "platform/win32/DeviceInterfaces.h"

#include <cstdint>
#include <vector>

namespace kesmo::win32 {

void forEachDeviceInterface(
    const GUID& interfaceClass,
    const std::function<void(HDEVINFO, SP_DEVINFO_DATA&, const std::wstring&)>& visit) {
    const HDEVINFO set = ::SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr,
                                                DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return;
    SP_DEVICE_INTERFACE_DATA item{};
    item.cbSize = sizeof item;
    // Enumeration stops at the first index for which SetupDiEnumDeviceInterfaces fails, which is
    // the index past the last interface.
    for (DWORD i = 0; ::SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, i, &item); ++i) {
        // The first detail call passes no buffer and only learns the size the detail record needs.
        DWORD size = 0;
        ::SetupDiGetDeviceInterfaceDetailW(set, &item, nullptr, 0, &size, nullptr);
        // A size below the fixed header means the size query failed, so the interface is skipped.
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            continue;
        std::vector<std::uint8_t> buffer(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        // cbSize takes the size of the fixed structure, not the size of the allocated buffer.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (::SetupDiGetDeviceInterfaceDetailW(set, &item, detail, size, nullptr, &device))
            visit(set, device, detail->DevicePath);
    }
    ::SetupDiDestroyDeviceInfoList(set);
}

} // namespace kesmo::win32
