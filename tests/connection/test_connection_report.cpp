#include "connection/ConnectionReport.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace kesmo {
namespace {

// With no port name, errno values map to serial kinds. Several codes share a kind (EACCES and
// EPERM both mean no permission, ENOENT and ENXIO both mean missing), and anything unlisted, 0
// included, falls to Other.
TEST(ConnectionReport, WhyAPortFailedFromItsError) {
    const std::pair<int, PortFailure> cases[] = {
        {EBUSY, PortFailure::Busy},
        {EACCES, PortFailure::NoPermission},
        {EPERM, PortFailure::NoPermission},
        {ENOENT, PortFailure::Missing},
        {ENXIO, PortFailure::Missing},
        {EIO, PortFailure::Other},
        {0, PortFailure::Other},
    };
    for (const auto& [error, why] : cases)
        EXPECT_EQ(portFailureOf(error), why) << error;
}

// Each attempt becomes one line after the heading, in the order tried. The fix offered for a
// permission error depends on the port: a tty name gets the dialout group command, a hidraw path
// the advice about the package's udev rule.
TEST(ConnectionReport, EachPortTriedWithItsReasonAndFix) {
    const std::vector<PortAttempt> tried = {
        {"ttyUSB0", PortFailure::NoAnswer, 0, {}},
        {"/dev/ttyS0", PortFailure::Busy, EBUSY, {}},
        {"ttyUSB1", PortFailure::NoPermission, EACCES, {}},
        {"/dev/hidraw2", PortFailure::NoPermission, EACCES, {}},
        {"ttyACM0", PortFailure::Other, EIO, {}},
    };
    // A blank line parts the heading from the attempts, and the last line has no trailing newline;
    // an Other failure shows the errno's description in parentheses.
    EXPECT_EQ(connectFailureText(tried, 0),
              "Unable to Open Device!\n\n"
              "ttyUSB0: no device answered.\n"
              "ttyS0: the port is busy (another program holds it).\n"
              "ttyUSB1: permission denied. Run sudo usermod -aG dialout $USER, then log in again.\n"
              "hidraw2: permission denied. Install the package (its udev rule opens the USB "
              "bridge to you), then plug the bridge in again.\n"
              "ttyACM0: could not be opened (Input/output error).");
    const std::string chinese = connectFailureText(tried, 1);
    // rfind at position 0 checks that the text starts with the heading and the first attempt; the
    // Chinese lines put a full-width colon after the port name.
    EXPECT_EQ(chinese.rfind("不能打开设备!\n\nttyUSB0：没有设备应答。\n", 0), 0u) << chinese;
    EXPECT_NE(
        chinese.find("ttyUSB1：没有权限。请执行 sudo usermod -aG dialout $USER，然后重新登录。"),
        std::string::npos);
    EXPECT_NE(chinese.find("hidraw2：没有权限。"), std::string::npos);
    // Nothing tried at all: the message stands alone.
    EXPECT_EQ(connectFailureText({}, 0), "Unable to Open Device!");
    EXPECT_EQ(connectFailureText({}, 1), "不能打开设备!");
}

// A network address's errors are those of its connection; a serial port's keep their meaning.
TEST(ConnectionReport, NetworkFailuresInBothLanguages) {
    const std::string a = "tcp://10.0.0.2:4001";
    // With a network address the same errno values take network kinds: EIO and ECONNRESET both
    // mean the server closed at once, and EACCES, having no network meaning, stays Other.
    const std::pair<int, PortFailure> kinds[] = {
        {EINVAL, PortFailure::BadAddress},      {ENXIO, PortFailure::UnknownHost},
        {ECONNREFUSED, PortFailure::Refused},   {ETIMEDOUT, PortFailure::NoAnswerInTime},
        {EIO, PortFailure::ClosedAtOnce},       {ECONNRESET, PortFailure::ClosedAtOnce},
        {EPROTO, PortFailure::SettingsRefused}, {EACCES, PortFailure::Other},
    };
    for (const auto& [error, why] : kinds) {
        EXPECT_EQ(portFailureOf(error, a), why) << error;
        // isNetworkFailure holds for every kind in this table except Other.
        EXPECT_EQ(isNetworkFailure(why), why != PortFailure::Other) << error;
    }
    // The same codes on a serial name keep their serial meanings, whether or not it starts with
    // /dev/.
    EXPECT_EQ(portFailureOf(ENXIO, "/dev/ttyUSB0"), PortFailure::Missing);
    EXPECT_EQ(portFailureOf(EIO, "ttyUSB0"), PortFailure::Other);

    struct Case {
        PortAttempt attempt;
        const char* english;
        const char* chinese;
    };
    // The detail string is printed only by BadAddress, after the colon, and by SettingsRefused, as
    // the line settings the server chose in place of 115200 8N1.
    const Case cases[] = {
        {{a, PortFailure::BadAddress, EINVAL, "port 0 is not in 1..65535"},
         "the address is malformed: port 0 is not in 1..65535.",
         "地址格式不对：port 0 is not in 1..65535。"},
        {{a, PortFailure::UnknownHost, ENXIO, {}}, "the host name is unknown.", "主机名无法解析。"},
        {{a, PortFailure::Refused, ECONNREFUSED, {}},
         "the connection was refused (nothing listens on that port).",
         "连接被拒绝（该端口没有服务在监听）。"},
        {{a, PortFailure::NoAnswerInTime, ETIMEDOUT, {}},
         "no answer within 3 s.",
         "3 秒内没有应答。"},
        {{a, PortFailure::ClosedAtOnce, EIO, {}},
         "the server closed the connection at once (another client may hold the line).",
         "服务器立即关闭了连接（该线路可能正被另一客户端占用）。"},
        {{a, PortFailure::SettingsRefused, EPROTO, "9600 8N1"},
         "the server set the line to 9600 8N1, not 115200 8N1.",
         "服务器把线路设为 9600 8N1，而不是 115200 8N1。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(attemptText(c.attempt, 0), a + ": " + c.english);
        EXPECT_EQ(attemptText(c.attempt, 1), a + "：" + c.chinese);
        // A single network attempt still follows the heading and the blank line.
        EXPECT_EQ(connectFailureText({c.attempt}, 0),
                  "Unable to Open Device!\n\n" + a + ": " + c.english)
            << "after the program's own message";
    }
}

// Only a leading /dev/ is stripped, so /dev/pts/4 shows as pts/4; an empty port name drops the
// title's last part with its dash.
TEST(ConnectionReport, LostLinkAndTitleNameThePort) {
    EXPECT_EQ(linkLostText("ttyUSB0", 0), "The link to ttyUSB0 was lost.");
    EXPECT_EQ(linkLostText("/dev/ttyUSB0", 1), "与 ttyUSB0 的连接已断开。");
    EXPECT_EQ(windowTitleText("1:MODE 1", "ttyUSB0"), "Kesmo — 1:MODE 1 — ttyUSB0");
    EXPECT_EQ(windowTitleText("1:MODE 1", "/dev/pts/4"), "Kesmo — 1:MODE 1 — pts/4");
    EXPECT_EQ(windowTitleText("Off Line", ""), "Kesmo — Off Line");
}

} // namespace
} // namespace kesmo
