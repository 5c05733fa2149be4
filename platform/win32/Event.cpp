/*
 * Backs Event with a manual-reset Win32 event whose handle is stored as an integer. A failed
 * CreateEventW leaves 0, and every method then does nothing or reports unset.
 */
#include "platform/Event.h"

#include "platform/win32/HandleWait.h"

#include <windows.h>

namespace kesmo {

Event::Event()
    : m_native(reinterpret_cast<std::intptr_t>(::CreateEventW(nullptr, TRUE, FALSE, nullptr))) {}

Event::~Event() {
    if (valid())
        ::CloseHandle(reinterpret_cast<HANDLE>(m_native));
}

bool Event::valid() const {
    return m_native != 0;
}

void Event::set() {
    if (valid())
        ::SetEvent(reinterpret_cast<HANDLE>(m_native));
}

void Event::reset() {
    if (valid())
        ::ResetEvent(reinterpret_cast<HANDLE>(m_native));
}

bool Event::isSet() const {
    // A zero-timeout wait polls the state without blocking, and with manual reset the poll does
    // not clear it.
    return valid() && ::WaitForSingleObject(reinterpret_cast<HANDLE>(m_native), 0) == WAIT_OBJECT_0;
}

WaitResult waitForEvents(Clock& clock, std::span<Event* const> events, Clock::Duration timeout) {
    // A plain event wait adds no line side to the handles.
    return win32::waitOnHandles(clock, events, nullptr, timeout);
}

} // namespace kesmo
