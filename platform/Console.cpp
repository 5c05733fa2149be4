#include "platform/Console.h"

namespace kesmo {

// A Linux terminal takes the bytes as they are.
void prepareConsole() {}

} // namespace kesmo
