/*
 * Picks the state folder from XDG_STATE_HOME when absolute, else HOME, else the working folder.
 */
#include "platform/Folders.h"

#include <cstdlib>

namespace kesmo {

std::filesystem::path programStateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::filesystem::path(state) / "kesmo";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : ".") / ".local" / "state" / "kesmo";
}

} // namespace kesmo
