#pragma once

#include "devicelink/Command.h"
#include "devicelink/SerialPort.h"
#include "model/WorkingModel.h"
#include "sim/Engine.h"
#include "sim/PtyHost.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

// The editor's link against the simulator on a pseudo-terminal at 115200 baud, with the real
// transport and its pauses, polling meters while idle: what the link benchmarks measure on.
namespace kesmo::bench {

struct SimLink {
    sim::Engine engine;
    sim::PtyHost host{engine};
    std::unique_ptr<ParamStore> store = std::make_unique<ParamStore>();
    std::unique_ptr<LinkState> link = std::make_unique<LinkState>();
    std::unique_ptr<Command> command;
    std::unique_ptr<SerialPort> port;
    bool ok = false;

    // With `simulatorHoldsTheImage` the simulator starts from the editor's image, so that no
    // difference is pending.
    explicit SimLink(bool simulatorHoldsTheImage = false) {
        std::string error;
        if (!host.start(error))
            return;
        initialiseModel(*store);
        if (simulatorHoldsTheImage)
            engine.modifyState([&](sim::DeviceState& d) {
                store->working.read(0, d.working);
                store->workingSystem.read(0, d.system);
            });
        takeOverImage(*store, true);
        link->transport = transport::kSerial;
        command = std::make_unique<Command>(*store, *link);
        port = std::make_unique<SerialPort>(*command);
        if (port->open(host.slavePath(), 115200) != 1)
            return;
        ok = port->start() == 1;
        if (ok)
            waitFrames(3);
    }
    ~SimLink() {
        if (port)
            port->close();
        host.stop();
    }
    SimLink(const SimLink&) = delete;
    SimLink& operator=(const SimLink&) = delete;

    std::size_t frames() const { return engine.counters().framesReceived; }
    void waitFrames(std::size_t n) const {
        const std::size_t target = frames() + n;
        while (frames() < target)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

} // namespace kesmo::bench
