#pragma once

#include "platform/Line.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesmo {

// tcp://HOST:PORT carries the bytes as they are; rfc2217://HOST:PORT is a telnet session with
// the COM-PORT-OPTION of RFC 2217. HOST is a name, an IPv4 address or an IPv6 one in brackets.
struct LineAddress {
    enum class Scheme { Tcp, Rfc2217 };
    Scheme scheme = Scheme::Tcp;
    std::string host;
    std::string port;
};

// True when the name starts with a scheme a network line knows, well formed or not.
bool hasLineScheme(std::string_view name);
// The address, or nullopt when the name has no known scheme or is malformed; then `problem`,
// when given, says what is wrong ("the port number is missing (HOST:PORT)").
std::optional<LineAddress> parseLineAddress(std::string_view name, std::string* problem = nullptr);
// What is wrong with a port as a user gives it, or empty: a name and a path are always good, a
// name with a scheme must be a well-formed address.
std::string portNameProblem(std::string_view name);

// A network line for a name with a scheme, else a serial line of this system.
std::unique_ptr<Line> makeLine(std::string_view name);

namespace telnet {
inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                              kSb = 250, kSe = 240;
inline constexpr std::uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPort = 44;
// COM-PORT-OPTION commands from the client; the server answers with 100 added.
inline constexpr std::uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4;
inline constexpr std::uint8_t kServerAnswer = 100;
} // namespace telnet

// The client side of a telnet session that carries binary data and asks for the line settings
// by RFC 2217: escapes what goes out, strips the negotiation from what comes in and answers it.
class TelnetCodec {
public:
    explicit TelnetCodec(const LineSettings& settings = {}) : m_settings(settings) {}

    // What the client says first: it will send binary and the COM-PORT-OPTION, and asks the
    // server to send binary and suppress go-ahead.
    std::vector<std::uint8_t> opening();
    // Data with every 0xFF doubled, appended to `out`.
    static void escape(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);
    // Takes received bytes: data is appended to `data`, answers to the server to `replies`.
    void feed(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& data,
              std::vector<std::uint8_t>& replies);
    // New line settings: sent at once when the server has agreed to the COM-PORT-OPTION,
    // else when it does.
    void setSettings(const LineSettings& settings, std::vector<std::uint8_t>& replies);

    // The server has answered the COM-PORT-OPTION, either way.
    bool comPortAnswered() const { return m_comPortAnswered; }
    bool comPortAgreed() const { return m_comPortAgreed; }
    // The server has answered all four line settings asked for.
    bool settingsAnswered() const;
    // The line as the server says it set it ("9600 8N1") when that is not what was asked for;
    // empty while every answer so far matches.
    std::string settingsRefused() const;

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    void option(std::uint8_t command, std::uint8_t code, std::vector<std::uint8_t>& replies);
    void settingsRequests(std::vector<std::uint8_t>& out) const;
    void subnegotiation();

    LineSettings m_settings;
    State m_state = State::Data;
    std::uint8_t m_command = 0;
    std::size_t m_subLength = 0;
    // The start of a subnegotiation, enough for a COM-PORT-OPTION answer.
    std::vector<std::uint8_t> m_sub;
    // The server's answers to the line settings, by setting (baud, size, parity, stop bits).
    std::array<std::optional<std::uint32_t>, 4> m_answers;
    // Options we offered (WILL) or asked for (DO) and have not had refused.
    bool m_willSent[256]{}, m_doSent[256]{};
    bool m_comPortAnswered = false, m_comPortAgreed = false;
};

// A serial line reached over TCP, raw or through RFC 2217. Connecting gives up after
// kConnectTimeout; a refused, unanswered or unknown address fails as a port that cannot be
// opened, and a reset or closed connection as a port that went away.
class NetworkLine final : public Line {
public:
    NetworkLine() = default;
    // Why the last open of an RFC 2217 line was refused: the line the server set instead of
    // the one asked for ("9600 8N1"); empty otherwise.
    const std::string& settingsRefused() const { return m_settingsRefused; }
    ~NetworkLine() override;

    LineResult open(const std::string& address) override;
    void close() override;
    bool isOpen() const override { return m_socket != -1; }
    WaitResult wait(Clock& clock, std::span<Event* const> events, Clock::Duration timeout) override;
    std::intptr_t native() const override { return m_socket; }
    int fd() const { return static_cast<int>(m_socket); }
    LineResult readState() override;
    LineResult writeState(const LineSettings& settings) override;
    LineResult purge(bool input = true, bool output = true) override;
    LineResult status(LineStatus& out) override;
    LineResult read(std::span<std::uint8_t> out, std::size_t& got) override;
    LineResult write(std::span<const std::uint8_t> bytes, Clock& clock,
                     Clock::Duration timeout) override;

    static constexpr std::chrono::milliseconds kConnectTimeout{3000};
    // How long open waits for the answers to the line settings once the server agreed to the
    // COM-PORT-OPTION; a server that gives none is taken as it is.
    static constexpr std::chrono::milliseconds kSettingsAnswerWait{1000};

protected:
    LineResult writeSome(std::span<const std::uint8_t> bytes, std::size_t& done) override;
    LineResult waitForRoom(Clock& clock, Clock::Duration timeout) override;

private:
    // Takes in what the socket holds; Gone once the other end closed or reset.
    LineResult pump();
    LineResult sendReplies();

    std::intptr_t m_socket = -1;
    bool m_telnet = false;
    bool m_closedByPeer = false;
    std::string m_settingsRefused;
    TelnetCodec m_codec;
    std::vector<std::uint8_t> m_input, m_replies, m_outgoing;
};

} // namespace kesmo
