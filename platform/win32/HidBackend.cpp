/*
 * Gives the HID layer a Win32 backend that lists HID interfaces of one vendor and opens them for
 * overlapped report I/O. Listing opens each interface without access rights, only to read its
 * attributes and product name. An opened device reads its report lengths once. Writes pad to the
 * output length, reads strip the leading report id, and the descriptor is rebuilt from these
 * lengths. Reads and writes each use their own manual-reset event with an OVERLAPPED record on the
 * stack, so every request is finished or cancelled before the call returns.
 */
#include "platform/HidBackend.h"

#include "platform/Ch9326Report.h"
#include "platform/win32/DeviceInterfaces.h"
#include "platform/win32/WideText.h"

#include <algorithm>

// clang-format off
// MinGW's HID headers declare C functions without saying so.
extern "C" {
#include <hidsdi.h>
}
// clang-format on

namespace kesmo {

namespace {

// Owns a query handle and closes it when it goes out of scope; copying is deleted so the handle is
// never closed twice.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h != INVALID_HANDLE_VALUE; }
};

// Attributes and product names need no access rights; other programs may hold the device.
HANDLE openForQuery(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
}

// Gives nullopt when the attributes cannot be read; the product name stays empty if it cannot be
// read.
std::optional<HidDeviceInfo> infoOf(HANDLE device, const std::string& path) {
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!::HidD_GetAttributes(device, &attributes))
        return std::nullopt;
    HidDeviceInfo info{
        path, attributes.VendorID, attributes.ProductID, attributes.VersionNumber, {}};
    wchar_t product[128]{};
    // The length is in bytes and leaves the last zeroed wchar_t free, so the string always stays
    // terminated.
    if (::HidD_GetProductString(device, product, sizeof product - sizeof(wchar_t)))
        info.product = win32::utf8(product);
    return info;
}

std::vector<std::wstring> hidInterfacePaths() {
    std::vector<std::wstring> paths;
    GUID hidClass{};
    ::HidD_GetHidGuid(&hidClass);
    win32::forEachDeviceInterface(
        hidClass,
        [&](HDEVINFO, SP_DEVINFO_DATA&, const std::wstring& path) { paths.push_back(path); });
    return paths;
}

class Win32HidDevice final : public HidDevice {
public:
    // Both events are manual-reset; either may be null if creation failed, which the destructor
    // checks.
    Win32HidDevice(HANDLE device, std::string path)
        : m_device(device), m_path(std::move(path)),
          m_readDone(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          m_writeDone(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Win32HidDevice() override {
        ::CancelIoEx(m_device, nullptr);
        ::CloseHandle(m_device);
        if (m_readDone)
            ::CloseHandle(m_readDone);
        if (m_writeDone)
            ::CloseHandle(m_writeDone);
    }
    Win32HidDevice(const Win32HidDevice&) = delete;
    Win32HidDevice& operator=(const Win32HidDevice&) = delete;

    std::optional<HidDeviceInfo> info() override { return infoOf(m_device, m_path); }

    int write(std::span<const std::uint8_t> wireReport) override {
        // Windows takes a whole output report: the declared length, report id in front.
        std::vector<std::uint8_t> report(wireReport.begin(), wireReport.end());
        // The report is padded with zeros to the declared length; a 9-byte report with an output
        // length of 33 goes out as 33 bytes. If the lengths were never read, the length is 0 and
        // the report goes out as given.
        if (m_outputLength > report.size())
            report.resize(m_outputLength, 0);
        OVERLAPPED o{};
        o.hEvent = m_writeDone;
        ::ResetEvent(m_writeDone);
        DWORD written = 0;
        // The byte count argument is null for an overlapped call, and the count comes from
        // GetOverlappedResult.
        if (!::WriteFile(m_device, report.data(), static_cast<DWORD>(report.size()), nullptr, &o) &&
            ::GetLastError() != ERROR_IO_PENDING)
            return -1;
        // After 2 s the write is cancelled, and the blocking GetOverlappedResult waits for it to
        // end before the stack record and buffer go away.
        if (::WaitForSingleObject(m_writeDone, 2000) != WAIT_OBJECT_0) {
            ::CancelIoEx(m_device, &o);
            ::GetOverlappedResult(m_device, &o, &written, TRUE);
            return -1;
        }
        if (!::GetOverlappedResult(m_device, &o, &written, FALSE))
            return -1;
        // The count is capped at the caller's length, so the padding never shows.
        return static_cast<int>(std::min<std::size_t>(written, wireReport.size()));
    }

    int read(std::span<std::uint8_t> report, std::chrono::milliseconds timeout) override {
        // Reads come with the report id in front; the layer takes them without it.
        std::vector<std::uint8_t> buffer(std::max<std::size_t>(m_inputLength, report.size() + 1));
        OVERLAPPED o{};
        o.hEvent = m_readDone;
        ::ResetEvent(m_readDone);
        DWORD got = 0;
        // A read that completes at once leaves got at 0, and the count is then fetched below.
        if (!::ReadFile(m_device, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &o)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_IO_PENDING)
                return -1;
            // The timeout is passed as milliseconds. On expiry the read is cancelled; a cancelled
            // read returns 0, and one that finished first leaves its count in got.
            if (::WaitForSingleObject(m_readDone, static_cast<DWORD>(timeout.count())) !=
                WAIT_OBJECT_0) {
                ::CancelIoEx(m_device, &o);
                // A read that completed while it was cancelled keeps its report.
                if (!::GetOverlappedResult(m_device, &o, &got, TRUE))
                    return 0;
            }
        }
        if (got == 0 && !::GetOverlappedResult(m_device, &o, &got, FALSE))
            return -1;
        // One byte or none is at most the report id alone, so no report data came.
        if (got <= 1)
            return 0;
        // The id byte is dropped and the rest is cut to the caller's space: 33 bytes read into a
        // 32-byte span copy 32.
        const std::size_t n = std::min<std::size_t>(got - 1, report.size());
        std::copy_n(buffer.begin() + 1, n, report.begin());
        return static_cast<int>(n);
    }

    int sendFeatureReport(std::span<const std::uint8_t> wireReport) override {
        std::vector<std::uint8_t> report(wireReport.begin(), wireReport.end());
        if (m_featureLength > report.size())
            report.resize(m_featureLength, 0);
        // Feature reports go out synchronously, padded like output reports to the declared feature
        // length.
        if (!::HidD_SetFeature(m_device, report.data(), static_cast<ULONG>(report.size())))
            return -1;
        return static_cast<int>(wireReport.size());
    }

    std::vector<std::uint8_t> reportDescriptor() override {
        if (!readCaps())
            return {};
        // The descriptor is built from the three report lengths, not read from the device.
        return ch9326::descriptorOfReportLengths(m_inputLength, m_outputLength, m_featureLength);
    }

    // The preparsed data is freed whether or not the caps could be read, and the stored lengths
    // change only on success.
    bool readCaps() {
        PHIDP_PREPARSED_DATA parsed = nullptr;
        if (!::HidD_GetPreparsedData(m_device, &parsed))
            return false;
        HIDP_CAPS caps{};
        const bool ok = ::HidP_GetCaps(parsed, &caps) == HIDP_STATUS_SUCCESS;
        ::HidD_FreePreparsedData(parsed);
        if (ok) {
            m_inputLength = caps.InputReportByteLength;
            m_outputLength = caps.OutputReportByteLength;
            m_featureLength = caps.FeatureReportByteLength;
        }
        return ok;
    }

private:
    HANDLE m_device;
    std::string m_path;
    HANDLE m_readDone, m_writeDone;
    std::size_t m_inputLength = 0, m_outputLength = 0, m_featureLength = 0;
};

class Win32HidBackend final : public HidBackend {
public:
    std::vector<HidDeviceInfo> enumerate(std::uint16_t vendorId) override {
        std::vector<HidDeviceInfo> found;
        for (const std::wstring& path : hidInterfacePaths()) {
            // Devices that cannot be opened, even for query, are skipped.
            const Handle device(openForQuery(path));
            if (!device.valid())
                continue;
            if (auto info = infoOf(device.h, win32::utf8(path)); info && info->vendorId == vendorId)
                found.push_back(std::move(*info));
        }
        return found;
    }

    std::unique_ptr<HidDevice> open(const std::string& path) override {
        // The overlapped flag is needed by the OVERLAPPED reads and writes; the sharing flags
        // leave other holders alone.
        const HANDLE device = ::CreateFileW(win32::wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (device == INVALID_HANDLE_VALUE)
            return nullptr;
        auto opened = std::make_unique<Win32HidDevice>(device, path);
        // The result is ignored: if the caps cannot be read, the lengths stay 0 and reports go out
        // unpadded.
        opened->readCaps();
        return opened;
    }
};

} // namespace

std::shared_ptr<HidBackend> systemHidBackend() {
    // Each call makes a new backend; the backend keeps no state between calls.
    return std::make_shared<Win32HidBackend>();
}

} // namespace kesmo
