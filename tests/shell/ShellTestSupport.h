#pragma once

// The main window with the simulator on a pseudo-terminal beside it.
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/shell/WindowTestSupport.h"
