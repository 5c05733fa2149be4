/*
 * Switches the console's output code page to UTF-8, so UTF-8 text prints as written.
 */
#include "platform/Console.h"

#include <windows.h>

namespace kesmo {

void prepareConsole() {
    ::SetConsoleOutputCP(CP_UTF8);
}

} // namespace kesmo
