#pragma once

#include <QObject>
#include <QSettings>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

class QMenu;
class QWidget;

namespace kesmo {

// "Connect to address…" of the window's context menu: asks for a network address (the last
// ones used are offered), remembers it in the settings and connects to it.
class AddressConnect final : public QObject {
    Q_OBJECT
public:
    using ConnectTo = std::function<void(const std::string&)>;

    // Null settings: the program's own.
    AddressConnect(QWidget* window, ConnectTo connectTo,
                   std::unique_ptr<QSettings> settings = nullptr);
    ~AddressConnect() override;

    // Adds the entry to the menu in the window's language.
    void addTo(QMenu& menu, int languageFlag);
    // Asks, checks, remembers, connects. A text that is no address is refused with a message.
    void ask(int languageFlag);

    // Most recent first.
    QStringList recent() const;
    static constexpr int kRemembered = 10;

private:
    void remember(const QString& address);

    QWidget* m_window;
    ConnectTo m_connectTo;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace kesmo
