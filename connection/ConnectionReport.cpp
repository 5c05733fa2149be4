#include "connection/ConnectionReport.h"

#include "platform/NetworkLine.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>

namespace kesmo {

namespace {

constexpr std::string_view kDevPrefix = "/dev/";

bool isUsbBridge(const std::string& port) {
    return port.find("hidraw") != std::string::npos;
}

std::string reasonText(const PortAttempt& a, bool chinese) {
    switch (a.why) {
    case PortFailure::NoAnswer:
        return chinese ? "没有设备应答。" : "no device answered.";
    case PortFailure::Busy:
        return chinese ? "端口正忙（另一个程序正在使用）。"
                       : "the port is busy (another program holds it).";
    case PortFailure::NoPermission:
        if (isUsbBridge(a.port))
            return chinese
                       ? "没有权限。请安装软件包（其 udev 规则开放 USB 转接器），再重新插入转接器。"
                       : "permission denied. Install the package (its udev rule opens the USB "
                         "bridge to you), then plug the bridge in again.";
        return chinese ? "没有权限。请执行 sudo usermod -aG dialout $USER，然后重新登录。"
                       : "permission denied. Run sudo usermod -aG dialout $USER, then log in "
                         "again.";
    case PortFailure::Missing:
        return chinese ? "端口不存在。" : "the port does not exist.";
    case PortFailure::BadAddress:
        return (chinese ? "地址格式不对：" : "the address is malformed: ") + a.detail +
               (chinese ? "。" : ".");
    case PortFailure::UnknownHost:
        return chinese ? "主机名无法解析。" : "the host name is unknown.";
    case PortFailure::Refused:
        return chinese ? "连接被拒绝（该端口没有服务在监听）。"
                       : "the connection was refused (nothing listens on that port).";
    case PortFailure::NoAnswerInTime: {
        const std::string seconds = std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(NetworkLine::kConnectTimeout).count());
        return chinese ? seconds + " 秒内没有应答。" : "no answer within " + seconds + " s.";
    }
    case PortFailure::ClosedAtOnce:
        return chinese ? "服务器立即关闭了连接（该线路可能正被另一客户端占用）。"
                       : "the server closed the connection at once (another client may hold "
                         "the line).";
    case PortFailure::SettingsRefused:
        return chinese ? "服务器把线路设为 " + a.detail + "，而不是 115200 8N1。"
                       : "the server set the line to " + a.detail + ", not 115200 8N1.";
    case PortFailure::Other:
        break;
    }
    const std::string why = a.error != 0 ? std::string(" (") + std::strerror(a.error) + ")" : "";
    return chinese ? "无法打开" + why + "。" : "could not be opened" + why + ".";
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
    const bool chinese = languageFlag != 0;
    return portDisplayName(attempt.port) + (chinese ? "：" : ": ") + reasonText(attempt, chinese);
}

std::string portDisplayName(const std::string& port) {
    if (std::string_view(port).starts_with(kDevPrefix))
        return port.substr(kDevPrefix.size());
    return port;
}

std::string connectFailureText(const std::vector<PortAttempt>& attempts, int languageFlag) {
    const bool chinese = languageFlag != 0;
    std::string text = chinese ? "不能打开设备!" : "Unable to Open Device!";
    if (!attempts.empty())
        text += "\n";
    for (const PortAttempt& a : attempts)
        text += "\n" + attemptText(a, languageFlag);
    return text;
}

std::string linkLostText(const std::string& port, int languageFlag) {
    const std::string name = portDisplayName(port);
    return languageFlag != 0 ? "与 " + name + " 的连接已断开。"
                             : "The link to " + name + " was lost.";
}

std::string windowTitleText(const std::string& program, const std::string& port) {
    std::string title = "Kesmo — " + program;
    if (!port.empty())
        title += " — " + portDisplayName(port);
    return title;
}

} // namespace kesmo
