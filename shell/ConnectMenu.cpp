/*
 * Builds the Connect to submenu from a Lister supplied by the owner, listing afresh each time it
 * is added. The chosen port and its usb flag go to the Chooser. discovered and fromCandidates are
 * two ready Listers. One asks port discovery and the USB bridge enumeration directly; the other
 * reads a PortCandidates source. Both put serial ports first, then bridges labelled with the
 * English "USB bridge" and a display name.
 */
#include "shell/ConnectMenu.h"

#include "connection/ConnectionReport.h"
#include "devicelink/PortDiscovery.h"
#include "devicelink/UsbPort.h"
#include "model/TextFormat.h"

#include <QMenu>

namespace kesmo {

namespace {

constexpr UiText kConnectToText{"连接到"_zh, "Connect to"_en};
constexpr UiText kNoPortsText{"未找到端口"_zh, "No ports found"_en};
constexpr UiText kUsbBridgeText{"USB 转接器"_zh, "USB bridge"_en};

// Bridge labels are built in English. addTo swaps in the Chinese word as plain text when the
// window shows Chinese.
QString usbLabel(const std::string& path) {
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kUsbBridgeText.english),
                                         QString::fromStdString(portDisplayName(path)));
}

} // namespace

ConnectMenu::ConnectMenu(Lister lister, Chooser chooser)
    : m_lister(std::move(lister)), m_chooser(std::move(chooser)) {}

void ConnectMenu::addTo(QMenu& menu, int languageFlag) const {
    QMenu* sub = menu.addMenu(QString::fromUtf8(kConnectToText.pick(languageFlag)));
    const std::vector<Port> ports = m_lister();
    // With no ports, a single disabled entry says so, so the submenu is never empty.
    if (ports.empty()) {
        sub->addAction(QString::fromUtf8(kNoPortsText.pick(languageFlag)))->setEnabled(false);
        return;
    }
    for (const Port& p : ports) {
        QString label = p.label;
        // A non-zero languageFlag selects Chinese, as UiText::pick does. Only USB entries carry
        // the English word to replace.
        if (p.usb && languageFlag != 0)
            label.replace(QString::fromUtf8(kUsbBridgeText.english),
                          QString::fromUtf8(kUsbBridgeText.chinese));
        // The chooser and the port are copied into the action's slot, so choosing does not read
        // this ConnectMenu again.
        sub->addAction(label, [chooser = m_chooser, p] { chooser(p.port, p.usb); });
    }
}

std::vector<ConnectMenu::Port> ConnectMenu::discovered() {
    std::vector<Port> ports;
    for (const PortEntry& entry : discoverPorts(false))
        if (!entry.portName.empty())
            ports.push_back({QString::fromStdString(entry.friendlyName), entry.portName, false});
    std::vector<std::string> bridges;
    UsbPort::enumerate(bridges);
    for (const std::string& path : bridges)
        ports.push_back({usbLabel(path), path, true});
    return ports;
}

std::vector<ConnectMenu::Port> ConnectMenu::fromCandidates(PortCandidates& candidates) {
    std::vector<Port> ports;
    // Serial entries here have no friendly name, so portDisplayName of the name is shown instead.
    for (const std::string& name : candidates.serialPorts())
        ports.push_back({QString::fromStdString(portDisplayName(name)), name, false});
    for (const std::string& path : candidates.usbPaths())
        ports.push_back({usbLabel(path), path, true});
    return ports;
}

} // namespace kesmo
