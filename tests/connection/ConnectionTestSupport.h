/*
 * Test doubles shared by the connection tests: a recorder that turns each user-interface request
 * from the controller into a short text line, a serial transport that builds a fresh SerialPort on
 * every open with a clock picked by port name, and a simulator bound to its own pseudo-terminal.
 * The recorder keeps calls and progress steps in two lists behind one mutex, so they can be filled
 * from another thread while a test reads them. A test sets chosenPath, language and the clocks map
 * before driving the controller, then compares calls() and steps() with expected sequences.
 */
#pragma once

#include "connection/ConnectionControl.h"
#include "devicelink/SerialPort.h"
#include "sim/Engine.h"
#include "sim/PtyHost.h"
#include "tests/connection/PortDoubles.h"
#include "tests/devicelink/LinkTestSupport.h"

#include <chrono>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kesmo::test {

// Records what the controller asks of the user interface, in order, as short lines.
class RecorderUi final : public ConnectionUi {
public:
    void showLookup() override { add("lookup"); }
    void startBar(int count, const std::string& what) override {
        // With count 24 and an empty text the line is "bar 24"; a text adds ": " and the text, as
        // in "bar 42: Export all: reading the 21 stored modes\nbank".
        add("bar " + std::to_string(count) + (what.empty() ? "" : ": " + what));
    }
    // Steps go to their own list, so a test can compare them with 1..n without the bar and message
    // lines between them.
    void step(int n) override {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(n);
    }
    void showBusy() override { add("busy"); }
    void hideProgress() override { add("hide"); }
    void showMessage(const std::string& text) override { add("message " + text); }
    std::optional<std::string> saveFile(PresetFileKind kind,
                                        const std::filesystem::path&) override {
        add(kind == PresetFileKind::Bank ? "save .dat" : "save .dia");
        // Both dialogs return chosenPath as it stands; an empty optional is how a test makes the
        // dialog look cancelled.
        return chosenPath;
    }
    std::optional<std::string> openFile(PresetFileKind kind,
                                        const std::filesystem::path&) override {
        add(kind == PresetFileKind::Bank ? "open .dat" : "open .dia");
        return chosenPath;
    }
    void refreshAll() override { add("refresh"); }
    void showProgram(bool updateLabel) override {
        add(updateLabel ? "program label" : "program button");
    }
    void reloadSystemPage() override { add("system page"); }
    int languageFlag() const override { return language; }

    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Strips the eight characters of "message " and returns the texts in the order they were
    // shown.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const std::string& c : calls())
            if (c.starts_with("message "))
                out.push_back(c.substr(8));
        return out;
    }
    std::vector<int> steps() const {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }
    // Empties both lists but keeps chosenPath and language, which a test sets separately.
    void clear() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
        m_steps.clear();
    }

    std::optional<std::string> chosenPath; // what the file dialogs return
    int language = 0;

private:
    void add(std::string call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::vector<int> m_steps;
};

// A serial transport whose clock is chosen per port, so that a silent port runs its retries
// in virtual time while a live one keeps real time for its replies.
class PerPortSerial final : public LinkPort {
public:
    PerPortSerial(Command& command, ProgressSink& progress)
        : m_command(command), m_progress(progress) {}
    int open(const std::string& port) override {
        // The previous SerialPort is destroyed before the next is built, so at most one port
        // object exists at a time.
        m_port.reset();
        const auto it = clocks.find(port);
        // A port with no entry in clocks runs on noPauseClock, real time without the long pacing
        // pauses.
        m_port = std::make_unique<SerialPort>(
            m_command, it == clocks.end() ? noPauseClock() : *it->second, &m_progress);
        // Every name handed to open is recorded, whether or not the open then succeeds.
        opened.push_back(port);
        return SerialLinkPort<SerialPort>(*m_port).open(port);
    }
    // Before the first open there is no port, so start returns 0 and close does nothing.
    int start() override { return m_port ? m_port->start() : 0; }
    void close() override {
        if (m_port)
            m_port->close();
    }
    // The most recently built port, or null if open was never called.
    SerialPort* port() { return m_port.get(); }

    // Keyed by port path; the clocks are not owned and must outlive any port that uses them.
    std::map<std::string, Clock*> clocks;
    std::vector<std::string> opened;

private:
    Command& m_command;
    ProgressSink& m_progress;
    std::unique_ptr<SerialPort> m_port;
};

// A simulator on its own pseudo-terminal.
struct SimDevice {
    sim::Engine engine;
    sim::PtyHost host{engine};
    SimDevice() {
        std::string error;
        // A failed start is reported as a non-fatal test failure with the host's error text;
        // construction still completes.
        EXPECT_TRUE(host.start(error)) << error;
    }
    // Stopping the host on destruction releases the pseudo-terminal when the test's scope ends.
    ~SimDevice() { host.stop(); }
    const std::string& path() const { return host.slavePath(); }
};

} // namespace kesmo::test
