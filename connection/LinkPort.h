#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <unistd.h>

namespace kesmo {

// One transport as Connect drives it: open a port (a name or a path), start its worker, close.
class LinkPort {
public:
    virtual ~LinkPort() = default;
    virtual int open(const std::string& port) = 0;
    virtual int start() = 0;
    virtual void close() = 0;
    // The errno of the last open that failed, 0 when unknown.
    virtual int openError() const { return 0; }
    // What the reason of that failure names (a malformed address's fault, the line a server
    // set instead), or empty.
    virtual std::string openDetail() const { return {}; }
    // The errno of the line's failure when the worker declared the port lost, else 0.
    virtual int lostError() const { return 0; }
};

// The serial line settings Connect opens every port with.
inline constexpr unsigned kLinkBaud = 115200;
inline constexpr char kLinkParity = 'N';
inline constexpr int kLinkDataBits = 8, kLinkStopBitsCode = 0;
inline constexpr unsigned kLinkEventMask = 9;
inline constexpr std::size_t kLinkBufferSize = 115200;

// Adapts the serial transport (anything with SerialPort's open, start and close).
template <class Port> class SerialLinkPort final : public LinkPort {
public:
    explicit SerialLinkPort(Port& port) : m_port(port) {}
    int open(const std::string& port) override {
        return m_port.open(port, kLinkBaud, kLinkParity, kLinkDataBits, kLinkStopBitsCode,
                           kLinkEventMask, kLinkBufferSize);
    }
    int start() override { return m_port.start(); }
    void close() override { m_port.close(); }
    int openError() const override {
        if constexpr (requires { m_port.openError(); })
            return m_port.openError();
        else
            return 0;
    }
    std::string openDetail() const override {
        if constexpr (requires { m_port.openDetail(); })
            return m_port.openDetail();
        else
            return {};
    }
    int lostError() const override {
        if constexpr (requires { m_port.lostError(); })
            return m_port.lostError();
        else
            return 0;
    }

private:
    Port& m_port;
};

// Adapts the USB transport, which opens a device path.
template <class Port> class UsbLinkPort final : public LinkPort {
public:
    explicit UsbLinkPort(Port& port) : m_port(port) {}
    int open(const std::string& path) override {
        m_path = path;
        return m_port.open(path);
    }
    int start() override { return m_port.start(); }
    void close() override { m_port.close(); }
    // The bridge layer gives no reason; whether the node lets the user in tells the likely one.
    int openError() const override {
        return ::access(m_path.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
    }

private:
    Port& m_port;
    std::string m_path;
};

} // namespace kesmo
