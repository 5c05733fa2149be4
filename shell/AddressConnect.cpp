/*
 * Offers a context-menu entry that asks for a network address and checks it with parseLineAddress.
 * The address is stored in a most-recent-first list in the settings and then passed to the
 * ConnectTo callback. ask offers recent() as the choices, and remember rewrites that list after
 * every accepted address.
 */
#include "shell/AddressConnect.h"

#include "controls/DialogSeam.h"
#include "platform/NetworkLine.h"
#include "shell/ShellTexts.h"

#include <QMenu>
#include <QSettings>

namespace kesmo {

namespace {

constexpr const char* kRecentKey = "network/recentAddresses";

QString textOf(const UiText& text, int languageFlag) {
    return QString::fromUtf8(text.pick(languageFlag));
}

} // namespace

AddressConnect::AddressConnect(QWidget* window, ConnectTo connectTo,
                               std::unique_ptr<QSettings> settings)
    : QObject(nullptr), m_window(window), m_connectTo(std::move(connectTo)),
      m_settings(settings ? std::move(settings) : std::make_unique<QSettings>()) {}

AddressConnect::~AddressConnect() = default;

void AddressConnect::addTo(QMenu& menu, int languageFlag) {
    menu.addAction(textOf(kConnectAddressEntryText, languageFlag), this,
                   [this, languageFlag] { ask(languageFlag); });
}

void AddressConnect::ask(int languageFlag) {
    const QString caption = textOf(kConnectAddressEntryText, languageFlag);
    const std::optional<QString> typed = dialogSeam().askText(
        m_window, caption, textOf(kConnectAddressLabel, languageFlag), recent());
    // nullopt means the dialog was cancelled: nothing is remembered or connected.
    if (!typed)
        return;
    const QString address = typed->trimmed();
    // The text is checked after trimming. A refused text is shown at the end of the message and is
    // neither remembered nor connected.
    if (!parseLineAddress(address.toStdString())) {
        dialogSeam().message(m_window, textOf(kNotAnAddressText, languageFlag) + address, caption,
                             languageFlag);
        return;
    }
    remember(address);
    m_connectTo(address.toStdString());
}

QStringList AddressConnect::recent() const {
    QStringList list = m_settings->value(kRecentKey).toStringList();
    // Empty entries are dropped and the list is cut to kRemembered. Stored settings holding more
    // entries still offer at most that many.
    list.removeAll(QString());
    while (list.size() > kRemembered)
        list.removeLast();
    return list;
}

void AddressConnect::remember(const QString& address) {
    QStringList list = recent();
    // Removing before prepending keeps each address once: remembering b in [a, b, c] gives [b, a,
    // c]. A new address added to a full list pushes the oldest off the end.
    list.removeAll(address);
    list.prepend(address);
    while (list.size() > kRemembered)
        list.removeLast();
    m_settings->setValue(kRecentKey, list);
    // The list is written out at once rather than left until the QSettings object is destroyed.
    m_settings->sync();
}

} // namespace kesmo
