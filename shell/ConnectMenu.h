#pragma once

#include "connection/PortCandidates.h"

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace kesmo {

// The "Connect to" submenu of the window's context menu: the ports found now, serial ports by
// their friendly names, then the USB bridges. Choosing one connects to it alone; the automatic
// search of the Connect button stays as it is.
class ConnectMenu final {
public:
    struct Port {
        QString label;
        std::string port;
        bool usb = false;
    };
    using Lister = std::function<std::vector<Port>()>;
    using Chooser = std::function<void(const std::string& port, bool usb)>;

    ConnectMenu(Lister lister, Chooser chooser);

    // Lists the ports afresh and adds the submenu, in the window's language.
    void addTo(QMenu& menu, int languageFlag) const;

    // What port discovery and the bridge enumeration find now.
    static std::vector<Port> discovered();
    // The ports of a candidate list, by name.
    static std::vector<Port> fromCandidates(PortCandidates& candidates);

private:
    Lister m_lister;
    Chooser m_chooser;
};

} // namespace kesmo
