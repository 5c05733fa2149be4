#pragma once

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Line.h"

#include <span>
#include <windows.h>

namespace kesmo::win32 {

// The errno that stands for a system error code, so that the layers above read one set of
// codes on every system.
int errnoOf(DWORD error);
// The codes by which a port or socket tells that its device or peer is no longer there.
bool goneError(DWORD error);
// A failure of a call on an open line: Gone for the codes above, Failed otherwise.
LineResult lineFailure(DWORD error);

// What a line adds to a wait on handles: an object to wait on and what its signal means.
class WaitSide {
public:
    virtual ~WaitSide() = default;
    // Makes the object ready to be waited on. Readable when there is something to read
    // already, PortGone or Failed when the line cannot be waited on, else Timeout; `handle` is
    // the object, or null.
    virtual WaitResult arm(HANDLE& handle) = 0;
    // The object was signalled: Readable, PortGone, Failed, or Timeout to wait on.
    virtual WaitResult signalled() = 0;
};

// WaitForMultipleObjects over the transport's events and, when given, the line. Events win
// over the line, and lower indices over higher.
WaitResult waitOnHandles(Clock& clock, std::span<Event* const> events, WaitSide* line,
                         Clock::Duration timeout);

} // namespace kesmo::win32
