/*
 * Turns failed port opens into text for the user in the language the flag picks. An errno is first
 * mapped to a PortFailure: ports with a line scheme use network meanings, all others use device
 * meanings. reasonText then looks up that failure's template in kReasonTexts and fills its %1 with
 * the attempt's detail, the connect time-out in seconds, or the system's error message.
 * connectFailureText puts one such line per attempt under the no-device headline. linkLostText and
 * windowTitleText show a port by its display name.
 */
#include "connection/ConnectionReport.h"

#include "connection/ConnectionTexts.h"
#include "model/TextFormat.h"
#include "platform/NetworkLine.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

namespace kesmo {

namespace {

constexpr std::string_view kDevPrefix = "/dev/";

// Any port whose name contains "hidraw" is treated as a USB bridge; this only swaps the permission
// advice.
bool isUsbBridge(const std::string& port) {
    return port.find("hidraw") != std::string::npos;
}

// Why a port failed, after its name; %1 stands for what the failure names.
struct ReasonText {
    PortFailure why;
    UiText text;
};
// reasonText searches this table in order by failure and takes the first match.
constexpr ReasonText kReasonTexts[] = {
    {PortFailure::NoAnswer, {"没有设备应答。"_zh, "no device answered."_en}},
    {PortFailure::Busy,
     {"端口正忙（另一个程序正在使用）。"_zh, "the port is busy (another program holds it)."_en}},
    {PortFailure::NoPermission,
     {"没有权限。请执行 sudo usermod -aG dialout $USER，然后重新登录。"_zh,
      "permission denied. Run sudo usermod -aG dialout $USER, then log in again."_en}},
    {PortFailure::Missing, {"端口不存在。"_zh, "the port does not exist."_en}},
    {PortFailure::Other, {"无法打开%1。"_zh, "could not be opened%1."_en}},
    {PortFailure::BadAddress, {"地址格式不对：%1。"_zh, "the address is malformed: %1."_en}},
    {PortFailure::UnknownHost, {"主机名无法解析。"_zh, "the host name is unknown."_en}},
    {PortFailure::Refused,
     {"连接被拒绝（该端口没有服务在监听）。"_zh,
      "the connection was refused (nothing listens on that port)."_en}},
    {PortFailure::NoAnswerInTime, {"%1 秒内没有应答。"_zh, "no answer within %1 s."_en}},
    {PortFailure::ClosedAtOnce,
     {"服务器立即关闭了连接（该线路可能正被另一客户端占用）。"_zh,
      "the server closed the connection at once (another client may hold the line)."_en}},
    {PortFailure::SettingsRefused,
     {"服务器把线路设为 %1，而不是 115200 8N1。"_zh,
      "the server set the line to %1, not 115200 8N1."_en}},
};
constexpr UiText kUsbPermissionText{
    "没有权限。请安装软件包（其 udev 规则开放 USB 转接器），再重新插入转接器。"_zh,
    "permission denied. Install the package (its udev rule opens the USB bridge to you), then "
    "plug the bridge in again."_en};
constexpr UiText kReasonSeparator{"："_zh, ": "_en};
constexpr UiText kLinkLostText{"与 %1 的连接已断开。"_zh, "The link to %1 was lost."_en};

// The text with its first %1 replaced by `value`.
std::string withValue(std::string_view text, const std::string& value) {
    std::string out(text);
    // Only the first %1 is replaced. A text without %1 comes back unchanged, so the value is
    // dropped for such reasons.
    if (const std::size_t at = out.find("%1"); at != std::string::npos)
        out.replace(at, 2, value);
    return out;
}

std::string reasonText(const PortAttempt& a, int languageFlag) {
    // This is checked before the table lookup, so a USB bridge gets the package advice instead of
    // the dialout advice.
    if (a.why == PortFailure::NoPermission && isUsbBridge(a.port))
        return kUsbPermissionText.pick(languageFlag);
    std::string value;
    switch (a.why) {
    case PortFailure::BadAddress:
    case PortFailure::SettingsRefused:
        value = a.detail;
        break;
    case PortFailure::NoAnswerInTime:
        // duration_cast truncates to whole seconds, so a time-out of 2500 ms would read as 2.
        value = std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(NetworkLine::kConnectTimeout).count());
        break;
    case PortFailure::Other:
        // With error 0 the value stays empty and the text reads "could not be opened."; otherwise
        // the message follows in parentheses before the full stop.
        if (a.error != 0)
            value = std::string(" (") + std::strerror(a.error) + ")";
        break;
    default:
        break;
    }
    for (const ReasonText& r : kReasonTexts)
        if (r.why == a.why)
            return withValue(r.text.pick(languageFlag), value);
    return value;
}

} // namespace

PortFailure portFailureOf(int error) {
    switch (error) {
    case EBUSY:
        return PortFailure::Busy;
    case EACCES:
    case EPERM:
        return PortFailure::NoPermission;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortFailure::Missing;
    default:
        return PortFailure::Other;
    }
}

// The same errno means something else for a network address. ENXIO is UnknownHost here instead of
// Missing, and EACCES is not listed, so it falls to Other.
PortFailure portFailureOf(int error, const std::string& port) {
    if (!hasLineScheme(port))
        return portFailureOf(error);
    switch (error) {
    case EINVAL:
        return PortFailure::BadAddress;
    case ENXIO:
        return PortFailure::UnknownHost;
    case ECONNREFUSED:
        return PortFailure::Refused;
    case ETIMEDOUT:
        return PortFailure::NoAnswerInTime;
    case EIO:
    case ECONNRESET:
    case EPIPE:
        return PortFailure::ClosedAtOnce;
    case EPROTO:
        return PortFailure::SettingsRefused;
    default:
        return PortFailure::Other;
    }
}

bool isNetworkFailure(PortFailure why) {
    switch (why) {
    case PortFailure::BadAddress:
    case PortFailure::UnknownHost:
    case PortFailure::Refused:
    case PortFailure::NoAnswerInTime:
    case PortFailure::ClosedAtOnce:
    case PortFailure::SettingsRefused:
        return true;
    default:
        return false;
    }
}

std::string attemptText(const PortAttempt& attempt, int languageFlag) {
    return portDisplayName(attempt.port) + kReasonSeparator.pick(languageFlag) +
           reasonText(attempt, languageFlag);
}

std::string portDisplayName(const std::string& port) {
    // Only a leading "/dev/" is stripped, so "/dev/serial/by-id/x" shows as "serial/by-id/x".
    if (std::string_view(port).starts_with(kDevPrefix))
        return port.substr(kDevPrefix.size());
    return port;
}

std::string connectFailureText(const std::vector<PortAttempt>& attempts, int languageFlag) {
    std::string text = kNoDeviceText.pick(languageFlag);
    // An empty line separates the headline from the list only when there are attempts. With no
    // attempts the headline stands alone.
    if (!attempts.empty())
        text += "\n";
    for (const PortAttempt& a : attempts)
        text += "\n" + attemptText(a, languageFlag);
    return text;
}

std::string linkLostText(const std::string& port, int languageFlag) {
    return withValue(kLinkLostText.pick(languageFlag), portDisplayName(port));
}

std::string windowTitleText(const std::string& program, const std::string& port) {
    std::string title = "Kesmo — " + program;
    // An empty port leaves the title as "Kesmo — " and the program text alone.
    if (!port.empty())
        title += " — " + portDisplayName(port);
    return title;
}

} // namespace kesmo
