/*
 * Starts a real ser2net process for tests and tells when it is ready. Free loopback ports are
 * found first, then a YAML configuration with one connection per Line is written into the test
 * directory, and the program is spawned with its log and pid file there. The constructor then
 * polls the kernel's TCP table until every port listens, or until the child has exited. kill() and
 * the destructor end the process and reap it, leaving m_pid at -1 so that a second call does
 * nothing.
 */
#pragma once

#include "tests/devicelink/LinkTestSupport.h"
#include "tests/support/Spawn.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kesmo::test {

// Free TCP ports on the loopback address: all are bound at once, so that they differ, and
// released for the server to take.
inline std::vector<int> freeLoopbackPorts(std::size_t count) {
    std::vector<int> sockets, ports;
    for (std::size_t i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The address is zeroed, so sin_port is 0 and bind lets the kernel choose a port, which
        // getsockname then reads back.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            ADD_FAILURE() << "no free port";
        sockets.push_back(fd);
        ports.push_back(ntohs(a.sin_port));
    }
    // Sockets stay bound until every port is chosen, so no port repeats. They close only
    // afterwards, leaving the ports free for ser2net.
    for (const int fd : sockets)
        ::close(fd);
    return ports;
}

// True when a socket listens on 127.0.0.1:port, read from the kernel's table: connecting to
// find out would make the server open its serial device.
inline bool listening(int port) {
    std::ifstream table("/proc/net/tcp");
    char wanted[32];
    // The local address column holds address and port in hex, with the port written as four
    // uppercase digits, e.g. port 8080 gives "0100007F:1F90"; "0A" is the kernel's code for the
    // listening state.
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A")
            return true;
    }
    return false;
}

inline std::string ser2netProgram() {
    // The first executable found among these paths is used; an empty result means none was found.
    for (const char* path : {"/usr/sbin/ser2net", "/usr/bin/ser2net", "/usr/local/sbin/ser2net"})
        if (::access(path, X_OK) == 0)
            return path;
    return {};
}

// A real ser2net in the foreground, one connection per device on a free loopback port: raw
// TCP, or telnet with RFC 2217.
class Ser2net {
public:
    struct Line {
        std::string device;
        bool rfc2217 = false;
    };

    // `ports` empty: free ones; else these (a server started again where it was).
    explicit Ser2net(std::vector<Line> lines, const std::filesystem::path& dir,
                     std::vector<int> ports = {})
        : m_lines(std::move(lines)), m_dir(dir), m_ports(std::move(ports)) {
        if (m_ports.empty())
            m_ports = freeLoopbackPorts(m_lines.size());
        const std::string program = ser2netProgram();
        if (program.empty()) {
            ADD_FAILURE() << "ser2net is not installed (scripts/deps installs it)";
            return;
        }
        const std::filesystem::path config = m_dir / "ser2net.yaml";
        {
            // The enclosing scope closes the stream, so the file is flushed before ser2net reads
            // it.
            std::ofstream out(config);
            for (std::size_t i = 0; i < m_lines.size(); ++i) {
                out << "connection: &room" << i << "\n"
                    << "  accepter: " << (m_lines[i].rfc2217 ? "telnet(rfc2217),tcp," : "tcp,")
                    << "127.0.0.1," << m_ports[i] << "\n"
                    << "  connector: serialdev," << m_lines[i].device << ",115200n81,local\n";
            }
        }
        const std::string log = (m_dir / "ser2net.log").string();
        const std::string pidFile = (m_dir / "ser2net.pid").string();
        const std::string configPath = config.string();
        std::vector<std::string> args{program, "-n", "-u", "-c", configPath, "-P", pidFile};
        m_pid = spawnLogged(args, log);
        EXPECT_GT(m_pid, 0) << "ser2net did not start";
        const bool up = m_pid > 0 && eventually([&] {
                            int status = 0;
                            // A child that has already exited is reaped here and m_pid is set to
                            // -1. This ends the wait at once and makes the check below fail,
                            // instead of waiting on ports that will never open.
                            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                                m_pid = -1;
                                return true;
                            }
                            for (const int port : m_ports)
                                if (!listening(port))
                                    return false;
                            return true;
                        });
        EXPECT_TRUE(up && m_pid > 0) << "ser2net did not listen; its log: " << log;
    }
    // The destructor asks with SIGTERM, while a direct kill() call defaults to SIGKILL.
    ~Ser2net() { kill(SIGTERM); }
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // Ends the server and waits for it.
    void kill(int signal = SIGKILL) {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    const std::vector<int>& ports() const { return m_ports; }

    std::string address(std::size_t i) const {
        return std::string(m_lines[i].rfc2217 ? "rfc2217" : "tcp") +
               "://127.0.0.1:" + std::to_string(m_ports[i]);
    }

private:
    std::vector<Line> m_lines;
    std::filesystem::path m_dir;
    std::vector<int> m_ports;
    pid_t m_pid = -1;
};

} // namespace kesmo::test
