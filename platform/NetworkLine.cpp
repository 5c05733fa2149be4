#include "platform/NetworkLine.h"

#include "platform/Sockets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <utility>

namespace kesmo {

namespace {

constexpr std::string_view kTcpScheme = "tcp://", kRfc2217Scheme = "rfc2217://";
// Option code, command and a four-byte value.
constexpr std::size_t kSubKept = 6;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// What is wrong with a port number, or empty when it is one.
std::string portProblem(std::string_view port) {
    if (port.empty())
        return "the port number is missing (HOST:PORT)";
    if (!std::all_of(port.begin(), port.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return "'" + std::string(port) + "' is not a port number";
    // The length test runs first, so std::stoi only ever sees up to five digits; "08080" passes as
    // 8080, while "70000" and "0" fall outside the range.
    if (port.size() > 5 || std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535)
        return "port " + std::string(port) + " is not in 1..65535";
    return {};
}

std::string hostProblem(std::string_view host) {
    if (host.empty())
        return "the host is missing";
    // Characters belonging to a path, a user part or an IPv6 bracket are refused; anything else is
    // passed on as the host.
    if (std::any_of(host.begin(), host.end(), [](char c) {
            return std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '@' ||
                   c == '[' || c == ']';
        }))
        return "'" + std::string(host) + "' is not a host name";
    return {};
}

// Kinds of socket failure after the connection was up: the far end is gone for all of them.
LineResult lostWith(int error) {
    return {LineResult::Kind::Gone, error};
}

// The codes 1 to 5 follow the letters "NOEMS" that lineNotation indexes with the same numbers, so
// an echoed answer prints as the matching letter.
std::uint8_t parityCode(Parity parity) {
    switch (parity) {
    case Parity::None:
        return 1;
    case Parity::Odd:
        return 2;
    case Parity::Even:
        return 3;
    case Parity::Mark:
        return 4;
    case Parity::Space:
        return 5;
    }
    return 1;
}

// One, two and one-and-a-half stop bits are 1, 2 and 3, which lineNotation prints as "1", "2" and
// "1.5".
std::uint8_t stopSizeCode(StopBits stopBits) {
    switch (stopBits) {
    case StopBits::One:
        return 1;
    case StopBits::Two:
        return 2;
    case StopBits::OneAndHalf:
        return 3;
    }
    return 1;
}

// The line in the usual short form: "115200 8N1".
std::string lineNotation(std::uint32_t baud, std::uint32_t dataBits, std::uint32_t parity,
                         std::uint32_t stopSize) {
    constexpr std::string_view kParityLetters = "?NOEMS";
    // Index 0 and any code above 5 print as '?', so an unknown server answer still reads, e.g.
    // parity 7 gives "9600 8?1".
    const char letter = parity < kParityLetters.size() ? kParityLetters[parity] : '?';
    const std::string stop = stopSize == 1   ? "1"
                             : stopSize == 2 ? "2"
                             : stopSize == 3 ? "1.5"
                                             : "?";
    return std::to_string(baud) + " " + std::to_string(dataBits) + letter + stop;
}

// The options this client performs when the server sends DO; any other gets WONT.
bool supportedByUs(std::uint8_t code) {
    return code == telnet::kBinary || code == telnet::kSuppressGoAhead || code == telnet::kComPort;
}

} // namespace

bool hasLineScheme(std::string_view name) {
    return startsWithNoCase(name, kTcpScheme) || startsWithNoCase(name, kRfc2217Scheme);
}

std::optional<LineAddress> parseLineAddress(std::string_view name, std::string* problem) {
    // Stores the reason only when the caller gave somewhere to put it, and yields nullopt so each
    // check can return it directly.
    const auto refuse = [&](std::string why) {
        if (problem)
            *problem = std::move(why);
        return std::nullopt;
    };
    LineAddress address;
    // Without this branch doing anything, the scheme stays at its default, Tcp, so only rfc2217
    // needs setting.
    if (startsWithNoCase(name, kTcpScheme)) {
        name.remove_prefix(kTcpScheme.size());
    } else if (startsWithNoCase(name, kRfc2217Scheme)) {
        address.scheme = LineAddress::Scheme::Rfc2217;
        name.remove_prefix(kRfc2217Scheme.size());
    } else {
        return refuse("it starts with neither tcp:// nor rfc2217://");
    }
    std::string_view host, port;
    // For "[::1]:5000", close is 4 and name[5] is ':', so the host is "::1" and the port "5000";
    // the host must hold a colon and only hex digits, colons and dots.
    if (name.starts_with('[')) {
        const std::size_t close = name.find(']');
        if (close == std::string_view::npos)
            return refuse("']' is missing after the IPv6 address");
        if (close + 1 >= name.size() || name[close + 1] != ':')
            return refuse("':' and the port number must follow ']'");
        host = name.substr(1, close - 1);
        port = name.substr(close + 2);
        if (host.find(':') == std::string_view::npos ||
            !std::all_of(host.begin(), host.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return refuse("'" + std::string(host) + "' is not an IPv6 address");
    } else {
        // Without brackets only one colon is allowed, so "host:80" splits into "host" and "80",
        // while "::1:80" is refused with a hint.
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos)
            return refuse("the port number is missing (HOST:PORT)");
        if (name.find(':', colon + 1) != std::string_view::npos)
            return refuse("an IPv6 address goes in brackets ([::1]:PORT)");
        host = name.substr(0, colon);
        port = name.substr(colon + 1);
        if (std::string why = hostProblem(host); !why.empty())
            return refuse(std::move(why));
    }
    // Both forms share this check, so "[::1]:" and "host:" fail as a missing port.
    if (std::string why = portProblem(port); !why.empty())
        return refuse(std::move(why));
    address.host = std::string(host);
    address.port = std::string(port);
    return address;
}

// A bare name such as "ttyUSB0" or a path is never reported; only an empty name and a malformed
// address with a scheme are.
std::string portNameProblem(std::string_view name) {
    if (name.empty())
        return "the port is empty";
    std::string problem;
    if (hasLineScheme(name) && !parseLineAddress(name, &problem))
        return problem;
    return {};
}

// A scheme, well formed or not, chooses a network line; a malformed address then fails in
// NetworkLine::open with EINVAL.
std::unique_ptr<Line> makeLine(std::string_view name) {
    if (hasLineScheme(name))
        return std::make_unique<NetworkLine>();
    return makeSerialLine();
}

// Records each WILL and DO sent, so when the server later sends DO or WILL for the same option,
// option() does not answer again.
std::vector<std::uint8_t> TelnetCodec::opening() {
    using namespace telnet;
    std::vector<std::uint8_t> out;
    for (const std::uint8_t code : {kBinary, kSuppressGoAhead, kComPort}) {
        out.insert(out.end(), {kIac, kWill, code});
        m_willSent[code] = true;
    }
    for (const std::uint8_t code : {kBinary, kSuppressGoAhead}) {
        out.insert(out.end(), {kIac, kDo, code});
        m_doSent[code] = true;
    }
    return out;
}

void TelnetCodec::escape(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
    for (const std::uint8_t b : data) {
        out.push_back(b);
        if (b == telnet::kIac)
            out.push_back(telnet::kIac);
    }
}

void TelnetCodec::settingsRequests(std::vector<std::uint8_t>& out) const {
    using namespace telnet;
    // Each request is IAC SB COM-PORT command value IAC SE; the value is escaped because a value
    // byte of 0xFF would otherwise be read as IAC.
    const auto request = [&](std::uint8_t command, std::span<const std::uint8_t> value) {
        out.insert(out.end(), {kIac, kSb, kComPort, command});
        escape(value, out);
        out.insert(out.end(), {kIac, kSe});
    };
    // Most significant byte first: 115200 is 0x0001C200, sent as 00 01 C2 00.
    const std::array<std::uint8_t, 4> baud = {static_cast<std::uint8_t>(m_settings.baud >> 24),
                                              static_cast<std::uint8_t>(m_settings.baud >> 16),
                                              static_cast<std::uint8_t>(m_settings.baud >> 8),
                                              static_cast<std::uint8_t>(m_settings.baud)};
    request(kSetBaudRate, baud);
    const std::uint8_t size = static_cast<std::uint8_t>(m_settings.dataBits);
    request(kSetDataSize, std::span(&size, 1));
    const std::uint8_t parity = parityCode(m_settings.parity);
    request(kSetParity, std::span(&parity, 1));
    const std::uint8_t stop = stopSizeCode(m_settings.stopBits);
    request(kSetStopSize, std::span(&stop, 1));
}

bool TelnetCodec::settingsAnswered() const {
    return std::all_of(m_answers.begin(), m_answers.end(),
                       [](const std::optional<std::uint32_t>& a) { return a.has_value(); });
}

std::string TelnetCodec::settingsRefused() const {
    const std::uint32_t asked[] = {m_settings.baud, static_cast<std::uint32_t>(m_settings.dataBits),
                                   parityCode(m_settings.parity),
                                   stopSizeCode(m_settings.stopBits)};
    std::uint32_t set[4];
    bool differs = false;
    for (std::size_t i = 0; i < 4; ++i) {
        // An unanswered setting counts as granted: with 115200 8N1 asked and only a baud answer of
        // 9600, set becomes {9600, 8, 1, 1} and the result is "9600 8N1".
        set[i] = m_answers[i].value_or(asked[i]);
        differs |= set[i] != asked[i];
    }
    return differs ? lineNotation(set[0], set[1], set[2], set[3]) : std::string();
}

void TelnetCodec::subnegotiation() {
    using namespace telnet;
    // m_sub holds the option code, the command and at most four value bytes; anything without a
    // value byte, or for another option, is dropped.
    if (m_sub.size() < 3 || m_sub[0] != kComPort)
        return;
    // Answers are the client command plus 100, so commands 101 to 104 map to settings 0 to 3
    // (baud, size, parity, stop size); every other command is dropped.
    const int setting = m_sub[1] - kServerAnswer - kSetBaudRate;
    if (setting < 0 || setting > 3)
        return;
    if (setting == 0) {
        // Baud needs all four value bytes, rebuilt most significant first as settingsRequests sent
        // them; the other settings take the single byte after the command.
        if (m_sub.size() < 6)
            return;
        m_answers[0] = (std::uint32_t{m_sub[2]} << 24) | (std::uint32_t{m_sub[3]} << 16) |
                       (std::uint32_t{m_sub[4]} << 8) | m_sub[5];
        return;
    }
    m_answers[static_cast<std::size_t>(setting)] = m_sub[2];
}

void TelnetCodec::setSettings(const LineSettings& settings, std::vector<std::uint8_t>& replies) {
    m_settings = settings;
    // Before the server agrees, the settings are only stored; option() sends them from m_settings
    // when DO COM-PORT arrives, so the latest ones are asked for.
    if (m_comPortAgreed)
        settingsRequests(replies);
}

void TelnetCodec::option(std::uint8_t command, std::uint8_t code,
                         std::vector<std::uint8_t>& replies) {
    using namespace telnet;
    // Only a change of state is answered, so that two sides never answer each other forever.
    switch (command) {
    case kDo:
        // Refused every time it is asked, since no flag records it.
        if (!supportedByUs(code)) {
            replies.insert(replies.end(), {kIac, kWont, code});
            break;
        }
        if (!m_willSent[code])
            replies.insert(replies.end(), {kIac, kWill, code});
        m_willSent[code] = true;
        // Each DO COM-PORT queues a fresh set of settings requests.
        if (code == kComPort) {
            m_comPortAnswered = m_comPortAgreed = true;
            settingsRequests(replies);
        }
        break;
    case kDont:
        // DONT gets no reply; for COM-PORT it ends open's wait as answered but not agreed, so open
        // succeeds without checking settings.
        if (code == kComPort) {
            m_comPortAnswered = true;
            m_comPortAgreed = false;
        }
        m_willSent[code] = false;
        break;
    case kWill:
        // A WILL for any option but these two gets DONT each time.
        if (code != kBinary && code != kSuppressGoAhead) {
            replies.insert(replies.end(), {kIac, kDont, code});
            break;
        }
        if (!m_doSent[code])
            replies.insert(replies.end(), {kIac, kDo, code});
        m_doSent[code] = true;
        break;
    case kWont:
        // A later WILL for this option is then answered with DO again.
        m_doSent[code] = false;
        break;
    default:
        break;
    }
}

void TelnetCodec::feed(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
                       std::vector<std::uint8_t>& replies) {
    using namespace telnet;
    // m_state, m_command and m_sub are members, so a command or subnegotiation split across two
    // received chunks resumes where the last call stopped.
    for (const std::uint8_t b : in) {
        switch (m_state) {
        case State::Data:
            if (b == kIac)
                m_state = State::Iac;
            else
                data.push_back(b);
            break;
        case State::Iac:
            if (b == kIac) {
                data.push_back(b);
                m_state = State::Data;
            } else if (b >= kWill && b <= kDont) {
                m_command = b;
                m_state = State::Option;
            } else if (b == kSb) {
                // Cleared here so bytes of an earlier subnegotiation never mix into this one.
                m_subLength = 0;
                m_sub.clear();
                m_state = State::Sub;
            } else {
                // NOP, go-ahead, break and the like carry nothing for the line.
                m_state = State::Data;
            }
            break;
        case State::Option:
            option(m_command, b, replies);
            m_state = State::Data;
            break;
        case State::Sub:
            // Of the server's subnegotiations only the answers to the line settings matter;
            // notifications (line and modem state) are passed over.
            if (b == kIac) {
                m_state = State::SubIac;
            } else {
                ++m_subLength;
                // Bytes past kSubKept are dropped, yet the subnegotiation is still consumed to its
                // end.
                if (m_sub.size() < kSubKept)
                    m_sub.push_back(b);
            }
            break;
        case State::SubIac:
            if (b == kIac) {
                ++m_subLength;
                if (m_sub.size() < kSubKept)
                    m_sub.push_back(b);
                m_state = State::Sub;
            } else {
                // Only IAC SE gets the subnegotiation interpreted; any other byte after IAC
                // abandons it and is itself discarded.
                if (b == kSe)
                    subnegotiation();
                m_state = State::Data;
            }
            break;
        }
    }
}

NetworkLine::~NetworkLine() {
    close();
}

LineResult NetworkLine::open(const std::string& address) {
    // Closing first lets open be called on an open line.
    close();
    m_settingsRefused.clear();
    const std::optional<LineAddress> parsed = parseLineAddress(address);
    if (!parsed)
        return {LineResult::Kind::Failed, EINVAL};
    // Taken before connecting, so the COM-PORT wait gets only what connecting left: a connect
    // taking 2200 ms leaves 800 ms.
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    int error = 0;
    m_socket = net::connectSocket(*parsed, kConnectTimeout, error);
    if (m_socket == net::kNoSocket)
        return {LineResult::Kind::Failed, error};
    m_telnet = parsed->scheme == LineAddress::Scheme::Rfc2217;
    if (!m_telnet)
        return {};

    // The line settings are asked for before the first frame goes out: wait for the server's
    // answer to the COM-PORT-OPTION within what is left of the connect time-out.
    m_codec = TelnetCodec();
    // The fresh codec starts from default LineSettings, so settings requested during open are
    // those defaults until writeState sends others.
    m_replies = m_codec.opening();
    LineResult r = sendReplies();
    // Until `done`, or `until` has passed: false then.
    const auto pumpUntil = [&](const auto& done, std::chrono::steady_clock::time_point until) {
        // Returns false only when time ran out with done() still false; it returns true both when
        // done and when r failed, so callers check r.ok() to tell them apart.
        while (r.ok() && !done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            // A false from net::waitReadable becomes Failed with its error; otherwise pump takes
            // the bytes in and sends any replies they caused.
            if (int failed = 0; !net::waitReadable(m_socket, left, failed)) {
                r = {LineResult::Kind::Failed, failed};
                break;
            }
            r = pump();
        }
        return true;
    };
    if (!pumpUntil([&] { return m_codec.comPortAnswered(); }, deadline) && r.ok())
        r = {LineResult::Kind::Failed, ETIMEDOUT};
    // A server that sets the line otherwise than asked would garble every frame.
    if (r.ok() && m_codec.comPortAgreed()) {
        // The result is ignored: a server silent past kSettingsAnswerWait, or past the deadline if
        // sooner, is accepted, and settingsRefused treats its silence as agreement.
        pumpUntil([&] { return m_codec.settingsAnswered(); },
                  std::min(deadline, std::chrono::steady_clock::now() + kSettingsAnswerWait));
        m_settingsRefused = m_codec.settingsRefused();
        if (r.ok() && !m_settingsRefused.empty())
            r = {LineResult::Kind::Failed, EPROTO};
    }
    if (!r.ok()) {
        close();
        // A Gone during negotiation is reported as Failed too, like a port that could not be
        // opened.
        return {LineResult::Kind::Failed, r.error};
    }
    return {};
}

// Also clears m_closedByPeer and the buffers, so a reopened line starts without stale input or
// replies; m_settingsRefused is kept until the next open.
void NetworkLine::close() {
    if (m_socket != net::kNoSocket)
        net::closeSocket(m_socket);
    m_socket = net::kNoSocket;
    m_telnet = false;
    m_closedByPeer = false;
    m_input.clear();
    m_replies.clear();
    m_outgoing.clear();
}

LineResult NetworkLine::readState() {
    if (m_socket == net::kNoSocket)
        return {LineResult::Kind::Gone, EBADF};
    return {};
}

LineResult NetworkLine::writeState(const LineSettings& settings) {
    if (m_socket == net::kNoSocket)
        return {LineResult::Kind::Gone, EBADF};
    if (!m_telnet)
        return {};
    m_codec.setSettings(settings, m_replies);
    return sendReplies();
}

// Pumping first means the discarded input includes bytes the socket held but had not yet handed
// over; the output flag has no effect.
LineResult NetworkLine::purge(bool input, bool) {
    const LineResult r = pump();
    if (input)
        m_input.clear();
    return r;
}

LineResult NetworkLine::status(LineStatus& out) {
    // Nothing here sets errors, so it stays 0 from this reset.
    out = {};
    if (m_socket == net::kNoSocket)
        return {LineResult::Kind::Gone, EBADF};
    const LineResult r = pump();
    out.waiting = m_input.size();
    // What arrived before the end is still handed over.
    return m_input.empty() ? r : LineResult{};
}

LineResult NetworkLine::read(std::span<std::uint8_t> out, std::size_t& got) {
    got = 0;
    if (m_socket == net::kNoSocket)
        return {LineResult::Kind::Gone, EBADF};
    const LineResult r = pump();
    // Takes from the front of m_input; pump's Gone or failure is reported only when nothing was
    // handed over, and an empty out always gets Ok.
    got = std::min(out.size(), m_input.size());
    std::copy_n(m_input.begin(), got, out.begin());
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(got));
    return got == 0 && !out.empty() ? r : LineResult{};
}

LineResult NetworkLine::write(std::span<const std::uint8_t> bytes, Clock& clock,
                              Clock::Duration timeout) {
    if (m_socket == net::kNoSocket)
        return {LineResult::Kind::Gone, EBADF};
    m_outgoing.clear();
    if (m_telnet) {
        // m_outgoing was just cleared, so the swap moves the queued replies into it and empties
        // m_replies; the escaped data follows, so negotiation answers go out ahead of the frame.
        m_outgoing.swap(m_replies);
        TelnetCodec::escape(bytes, m_outgoing);
    } else {
        m_outgoing.assign(bytes.begin(), bytes.end());
    }
    return Line::write(m_outgoing, clock, timeout);
}

LineResult NetworkLine::pump() {
    // Once set, every later call reports Gone without touching the socket, until close resets it.
    if (m_closedByPeer)
        return lostWith(EIO);
    // Bounded, so that a peer that floods cannot grow the buffer without end.
    constexpr std::size_t kInputLimit = 1 << 20;
    std::array<std::uint8_t, 4096> buffer{};
    // Checked before each receive, so m_input can pass 1048576 bytes by at most one 4096-byte
    // chunk; the rest waits in the socket.
    while (m_input.size() < kInputLimit) {
        std::size_t n = 0;
        int error = 0;
        const net::Io io = net::receiveSome(m_socket, buffer, n, error);
        if (io == net::Io::Closed) {
            m_closedByPeer = true;
            return lostWith(EIO);
        }
        // On these two returns, replies the codec queued in this call stay in m_replies and are
        // not sent now.
        if (io == net::Io::Failed)
            return lostWith(error);
        if (io == net::Io::Nothing)
            break;
        const auto received = std::span(buffer.data(), n);
        if (m_telnet)
            m_codec.feed(received, m_input, m_replies);
        else
            m_input.insert(m_input.end(), received.begin(), received.end());
    }
    return sendReplies();
}

LineResult NetworkLine::sendReplies() {
    if (m_replies.empty())
        return {};
    // m_replies is emptied before writing, so replies are never sent twice; whatever this write
    // does not hand over is not queued again.
    const std::vector<std::uint8_t> replies = std::exchange(m_replies, {});
    return Line::write(replies, steadyClock(), Clock::Duration{1000});
}

LineResult NetworkLine::writeSome(std::span<const std::uint8_t> bytes, std::size_t& done) {
    int error = 0;
    return net::sendSome(m_socket, bytes, done, error) == net::Io::Failed ? lostWith(error)
                                                                          : LineResult{};
}

LineResult NetworkLine::waitForRoom(Clock& clock, Clock::Duration timeout) {
    const WaitResult r = net::waitForRoom(clock, m_socket, timeout);
    if (r.kind == WaitResult::Kind::Failed)
        return lostWith(r.error);
    // A timeout maps to Ok; a socket failure and a hang-up both become Gone, since the connection
    // was already up.
    return r.kind == WaitResult::Kind::PortGone ? lostWith(EIO) : LineResult{};
}

WaitResult NetworkLine::wait(Clock& clock, std::span<Event* const> events,
                             Clock::Duration timeout) {
    return net::waitOnSocket(clock, events, m_socket, timeout);
}

} // namespace kesmo
