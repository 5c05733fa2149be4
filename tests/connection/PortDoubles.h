#pragma once

#include "connection/PortCandidates.h"
#include "platform/Clock.h"

#include <string>
#include <vector>

// What a window or a controller needs without a device: the ports it is told of, and a clock.
namespace kesmo::test {

class ListCandidates final : public PortCandidates {
public:
    std::vector<std::string> serialPorts() override { return serial; }
    std::vector<std::string> usbPaths() override { return usb; }
    std::vector<std::string> serial, usb;
};

// Real time, except that the pacing pauses after bulk and long writes are skipped: the
// simulator needs no time to store what it was sent.
class NoPauseClock final : public Clock {
public:
    TimePoint now() const override { return steadyClock().now(); }
    void sleep(Duration d) override {
        if (d < Duration{1000})
            steadyClock().sleep(d);
    }
    WaitResult wait(Waiter& waiter, Duration timeout) override {
        return steadyClock().wait(waiter, timeout);
    }
};

inline Clock& noPauseClock() {
    static NoPauseClock clock;
    return clock;
}

} // namespace kesmo::test
