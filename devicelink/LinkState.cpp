/*
 * Resets a link's learned state to its start values and routes posts, notices and test open faults
 * through pointers held atomically, dropping each call while none is set. The free functions act
 * on the editor's single link, created on first use.
 */
#include "devicelink/LinkState.h"

namespace kesmo {

void LampState::reset() {
    gate = 1;
    alternation = 0;
    for (auto& v : levels)
        v = 200;
    for (auto& v : limits)
        v = 100;
}

void LinkState::reset() {
    transport = 0;
    connected = 0;
    replyPending = 0;
    connectAttempt = 0;
    perModeSystemBlocks = 0;
    storeAllowed = 0;
    // bankHasSystemBlocks returns to 1 like its initialiser, while the other flags go to 0.
    bankHasSystemBlocks = 1;
    awaitingWorkingMode = 0;
    bankValid = 0;
    keepWorkingCopy = 0;
    changeUnacknowledged = 0;
    acknowledged.forget();
    lamps.reset();
    for (auto& b : passwordStaging)
        b = 0;
}

void LinkState::post(Message message, std::intptr_t wParam, std::intptr_t lParam) {
    if (MessageSink* s = sink.load())
        s->post(message, wParam, lParam);
}

void LinkState::notice(const char* text, const char* caption) {
    if (MessageSink* s = sink.load())
        s->postNotice(text, caption);
}

int LinkState::openFaultFor(const std::string& path) const {
    const LineOpenFault fault = openFault.load();
    // With no fault installed, opening any path reports no error.
    return fault != nullptr ? fault(path) : 0;
}

LinkState& linkState() {
    // Created on the first call and never deleted, so the state outlives static destruction at
    // exit.
    static auto* state = new LinkState;
    return *state;
}

ModelLockType& modelLock() {
    return linkState().lock;
}

void setMessageSink(MessageSink* sink) {
    linkState().sink = sink;
}

MessageSink* messageSink() {
    return linkState().sink.load();
}

void postMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) {
    linkState().post(message, wParam, lParam);
}

void postNotice(const char* text, const char* caption) {
    linkState().notice(text, caption);
}

void setLineOpenFault(LineOpenFault fault) {
    linkState().openFault = fault;
}

} // namespace kesmo
