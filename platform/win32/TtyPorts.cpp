/*
 * Lists serial ports by walking the system's COM-port device interfaces. For each it reads a
 * friendly name, a description and a location, then passes the collected devices to comPortsOf.
 */
#include "platform/TtyPorts.h"

#include "platform/ComPorts.h"
#include "platform/win32/DeviceInterfaces.h"
#include "platform/win32/WideText.h"

namespace kesmo {

namespace {

// {86E0D1E0-8089-11D0-9CE4-08003E301F73}
constexpr GUID kComPortInterface = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

std::string property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD which) {
    wchar_t text[512]{};
    DWORD type = 0;
    // The buffer is passed one character short, so its zeroed last character always ends the text;
    // a failed read or a non-string property gives an empty string.
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, which, &type,
                                             reinterpret_cast<BYTE*>(text),
                                             sizeof text - sizeof(wchar_t), nullptr) ||
        type != REG_SZ)
        return {};
    return win32::utf8(text);
}

std::vector<ComDevice> comDevices() {
    std::vector<ComDevice> devices;
    win32::forEachDeviceInterface(
        kComPortInterface, [&](HDEVINFO set, SP_DEVINFO_DATA& device, const std::wstring& path) {
            devices.push_back({win32::utf8(path), property(set, device, SPDRP_FRIENDLYNAME),
                               property(set, device, SPDRP_DEVICEDESC),
                               property(set, device, SPDRP_LOCATION_INFORMATION)});
        });
    return devices;
}

} // namespace

// The COM-port interface class; the folder of the Linux tree has no meaning here.
std::vector<TtyPort> listTtyPorts(const std::filesystem::path&) {
    // The path argument is not used.
    return comPortsOf(comDevices());
}

} // namespace kesmo
