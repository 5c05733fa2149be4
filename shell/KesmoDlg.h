#pragma once

#include "connection/ConnectionControl.h"
#include "controls/Messaging.h"
#include "platform/Clock.h"
#include "resources/DialogBuilder.h"
#include "shell/ConnectMenu.h"
#include "shell/ShellTexts.h"
#include "shell/WindowConnectionUi.h"
#include "shell/WindowPageHost.h"

#include <QSize>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QScrollBar;

namespace kesmo {

class AddressConnect;
class BandSets;
class BitButton;
class CloseGuard;
class Recovery;
class BitmapSlider;
class Edit_Static;
class EnTabCtrl;
class FontStatic;
class HandshakeGate;
class PageDlg;
class MainDlg;
class MeasurementOverlay;
class SerialPort;
class Show_Dlg;
class SmallScreenScroll;
class SysDlg;
class UndoController;
class UsbPort;

// What a main window is made with; the defaults are the delivered program's.
struct KesmoSetup {
    int languageMode = kDeliveredLanguageMode;
    // The system's default locale name; empty reads it from the system.
    std::string systemLocale;
    // A language chosen before (the command line, the button's last choice) overrides the
    // locale's; the language mode still decides whether the button shows.
    std::optional<int> startLanguage;
    // Told each choice of the language button, to remember it.
    std::function<void(int languageFlag)> languageChosen;
    // Tried before every other candidate when the window finds its own ports.
    std::string preferredPort;
    // The screen the window opens on; unset takes the primary screen's size.
    std::optional<QSize> screenSize;
    // Where Connect finds ports; null uses port discovery and the USB bridges.
    PortCandidates* candidates = nullptr;
    // The transports' clock; null is the steady clock.
    Clock* clock = nullptr;
    // Where the crash-recovery file lives; unset keeps none (the program sets it).
    std::optional<std::filesystem::path> recoveryFolder;
    // Whether the preset dialogs remember their last folder in the settings.
    bool rememberFolders = false;
};

// The main window: the top bar with the master volumes, the page mode and the Connect and
// language buttons, the ten tabs over six pages, the device link and connection control.
class KesmoDlg final : public MessageTarget {
    Q_OBJECT
public:
    explicit KesmoDlg(const KesmoSetup& setup = {});
    ~KesmoDlg() override;

    // The main window constructed last and not yet destroyed, or nullptr.
    static KesmoDlg* instance();

    // The window as connection control and as the pages see it.
    WindowConnectionUi& connectionUi() { return m_connectionUi; }
    WindowPageHost& pageHost() { return m_pageHost; }

    ParamStore& store();
    BandSets* bandSets() { return m_bands; }
    int languageFlag() const { return m_languageFlag; }
    int uiMode() const { return m_uiMode; }
    int currentPage() const { return m_currentPage; }
    // The System page lowered a top-bar maximum: 0 music, 1 mic, 2 effect.
    void maximumLowered(int channel);
    // Every page reloads from the model, the top bar too.
    void refreshAll();
    // The program label and the Connect button; `updateLabel` is show program's flag.
    void showProgram(bool updateLabel);
    // The System page reloads when it is the current page.
    void reloadSystemPage();
    // The measurements on the Music, Mic and output graphs.
    MeasurementOverlay* measurements() const { return m_measurements; }
    // The window has agreed to close.
    bool closing() const { return m_closing; }

    void applyLanguage();
    void switchPage(int tab);
    void refreshTopBar();
    void showAbout();
    // Stops the link: the port's worker is joined and the port closed.
    void closeLink();

    QWidget* control(int id) const { return m_built.control(id); }
    template <typename T> T* control(int id) const { return m_built.control<T>(id); }
    // The page shown for a tab 0..9 (tabs 4..8 share one), built on first ask.
    PageDlg* page(int tab);
    Show_Dlg* progress() const { return m_progress; }
    ConnectionControl& connection() { return *m_connection; }
    UndoController& undoController() { return *m_undo; }
    CloseGuard& closeGuard() { return *m_closeGuard; }
    // Null unless the setup names a recovery folder.
    Recovery* recovery() const { return m_recovery; }
    Command& command() { return *m_command; }
    // The client area the template is built in; it moves when a small screen scrolls.
    QWidget* client() const { return m_client; }
    QScrollBar* horizontalBar() const;
    QScrollBar* verticalBar() const;
    bool languageButtonShown() const;

protected:
    bool onMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Volume {
        int slider, label, mute;
        MasterChannel channel;
    };
    static const std::array<Volume, 3> kVolumes; // music, mic, effect

    void buildTopBar();
    // The page in slot 0..5 (Music, DEQ, Mic, Effect, the output tabs, System), built when
    // first shown or asked for: most sessions visit few of them.
    PageDlg* builtPage(std::size_t slot);
    void volumeMoved(const Volume& volume, int position);
    void muteClicked(const Volume& volume);
    void pageModeChanged(int index);
    void languageClicked();
    void connectClicked();
    void lampsArrived(int which);
    // The window title and the program label's tooltip name the program and the port.
    void showWhere();

    KesmoSetup m_setup;
    WindowPageHost m_pageHost{*this};
    int m_languageFlag = 0;
    bool m_languageButtonVisible = false;
    std::function<void(int)> m_languageChosen;
    bool m_closing = false;
    int m_uiMode = 0;
    int m_currentPage = 8; // so that the first switch, to 9, takes effect

    QWidget* m_client = nullptr;
    BuiltDialog m_built;
    EnTabCtrl* m_tabs = nullptr;
    QComboBox* m_pageMode = nullptr;

    BandSets* m_bands = nullptr;
    std::unique_ptr<BandSets> m_ownBands;
    std::unique_ptr<Command> m_command;
    std::unique_ptr<PostingSink> m_sink;
    std::unique_ptr<SerialPort> m_serialPort;
    std::unique_ptr<UsbPort> m_usbPort;
    std::unique_ptr<LinkPort> m_serialLink;
    std::unique_ptr<LinkPort> m_usbLink;
    std::unique_ptr<PortCandidates> m_ownCandidates;
    WindowConnectionUi m_connectionUi;
    std::unique_ptr<ConnectionControl> m_connection;
    std::unique_ptr<UndoController> m_undo;
    std::unique_ptr<HandshakeGate> m_handshakeGate;
    std::unique_ptr<AddressConnect> m_addressConnect;
    std::unique_ptr<CloseGuard> m_closeGuard;
    Recovery* m_recovery = nullptr;
    std::unique_ptr<ConnectMenu> m_connectMenu;

    std::array<PageDlg*, 6> m_pages{}; // null until built
    MainDlg* m_outputPage = nullptr;
    MeasurementOverlay* m_measurements = nullptr;
    SysDlg* m_systemPage = nullptr;
    Show_Dlg* m_progress = nullptr;
    SmallScreenScroll* m_scroll = nullptr;
};

} // namespace kesmo
