#include "platform/Folders.h"

#include <cstdlib>

namespace kesmo {

std::filesystem::path programStateFolder() {
    // The variable holds UTF-16 text; _wgetenv keeps names outside the ANSI code page.
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (local != nullptr && local[0] != L'\0')
        return std::filesystem::path(local) / L"Kesmo";
    return std::filesystem::path(L".") / L"Kesmo";
}

} // namespace kesmo
