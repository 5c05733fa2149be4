#pragma once

namespace kesmo {

// Makes the console, when there is one, show the program's UTF-8 output as such.
void prepareConsole();

} // namespace kesmo
