/*
 * Builds and runs the main window: a client area from dialog template 102, with a top bar of
 * master volumes, a page-mode combo, connect and language buttons, and a tab control over pages
 * that are built on first use. The constructor creates the device link in dependency order
 * (Command, then the serial and USB transports, then the port candidates and ConnectionControl).
 * It then adds undo, the handshake gate, the close guard and recovery, and finally posts
 * StartConnect. Control and link messages reach onMessage, which either updates the working system
 * block and the top bar or hands them to the connection.
 */
#include "shell/KesmoDlg.h"

#include "connection/DiscoveredPorts.h"
#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/Edit_Static.h"
#include "controls/EnTabCtrl.h"
#include "controls/FontStatic.h"
#include "devicelink/Command.h"
#include "devicelink/PortDiscovery.h"
#include "devicelink/SerialPort.h"
#include "devicelink/UsbPort.h"
#include "filters/BandSets.h"
#include "model/WorkingModel.h"
#include "pages/DEQ_Dlg.h"
#include "pages/Effect_Dlg.h"
#include "pages/MainDlg.h"
#include "pages/MeasurementOverlay.h"
#include "pages/Mic_Dlg.h"
#include "pages/MusicDlg.h"
#include "pages/SysDlg.h"
#include "platform/Memory.h"
#include "resources/Skin.h"
#include "shell/AboutBox.h"
#include "shell/AddressConnect.h"
#include "shell/CloseGuard.h"
#include "shell/HandshakeGate.h"
#include "shell/Recovery.h"
#include "shell/Show_Dlg.h"
#include "shell/SmallScreenScroll.h"
#include "shell/TabKeys.h"
#include "shell/UndoController.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

namespace kesmo {

namespace sb = layout::system;

// One row per master channel: slider id, value-label id, mute-button id and channel. These ids
// match the cases in topBarControl, and maximumLowered's channel argument indexes this order.
const std::array<KesmoDlg::Volume, 3> KesmoDlg::kVolumes{{
    {3820, 3810, 4000, MasterChannel::Music},
    {3821, 3811, 4002, MasterChannel::Mic},
    {3822, 3812, 4001, MasterChannel::Effect},
}};

namespace {

// Set by the constructor; the destructor clears it only if it still points at that window.
KesmoDlg* g_instance = nullptr;

constexpr int kMusicVolumeCaption = 3800, kMicVolumeCaption = 3801, kEffectVolumeCaption = 3802;
constexpr int kPageModeCombo = 1025, kProgramLabel = 3830, kConnectButton = 3831,
              kLanguageButton = 3832, kTabControl = 1028;
// Slider and label ranges: music and mic run 0–84, effect 0–70.
constexpr int kMaxVolume = 84, kMaxEffectVolume = 70;
constexpr int kSystemTab = 9;

// A UiText holds both languages; languageFlag picks one, and the result is read as UTF-8.
QString text(const UiText& t, int languageFlag) {
    return QString::fromUtf8(t.pick(languageFlag));
}

// The client area: bitmap 167 drawn over the whole of it. The top-bar controls sit on it and
// tell it of their changes; the window handles them.
class MainClient final : public MessageTarget {
public:
    explicit MainClient(QWidget* parent) : MessageTarget(parent) {}

protected:
    // Every message from a top-bar control goes on to the window, and the window's answer is
    // returned.
    bool onMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) override {
        return sendMessage(parentWidget(), message, wParam, lParam);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The dialog-unit conversion makes the client larger than the bitmap; the brushed
        // metal stretches without a seam.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), mainBackdrop());
    }
};

// Widget factory for buildDialog, chosen by template id; the effect slider and its label get the
// smaller range.
QWidget* topBarControl(const ControlTemplate& c, QWidget* parent) {
    switch (c.id) {
    case 3820:
    case 3821:
    case 3822: {
        auto* slider = new BitmapSlider(parent);
        slider->setChannelBitmaps(bitmap::kTopBarChannel, bitmap::kTopBarActiveChannel);
        slider->setThumbBitmaps(bitmap::kTopBarThumb, bitmap::kTopBarThumb);
        slider->setRange(0, c.id == 3822 ? kMaxEffectVolume : kMaxVolume);
        return slider;
    }
    case 3810:
    case 3811:
    case 3812: {
        auto* label = new Edit_Static(parent);
        label->setTextColour(Qt::white);
        label->setRange(0, c.id == 3812 ? kMaxEffectVolume : kMaxVolume);
        return label;
    }
    case 4000:
    case 4001:
    case 4002: {
        auto* mute = new BitButton(parent);
        mute->setBitmaps(bitmap::kMuteOff, bitmap::kMuteOff, bitmap::kMuteOff, bitmap::kMuteOn,
                         bitmap::kMuteOn, bitmap::kMuteOn);
        return mute;
    }
    case kMusicVolumeCaption:
    case kMicVolumeCaption:
    case kEffectVolumeCaption:
    case kProgramLabel: {
        auto* label = new FontStatic(parent);
        label->setTextColour(Qt::white);
        label->setFontHeight(12);
        return label;
    }
    case kConnectButton:
    case kLanguageButton: {
        auto* button = new BitButton(parent);
        button->setBitmaps(bitmap::kTopBarButton, bitmap::kTopBarButton, bitmap::kTopBarButton,
                           bitmap::kTopBarButton, bitmap::kTopBarButton, bitmap::kTopBarButton);
        button->setTextColours({Qt::white, Qt::white, Qt::white, Qt::white, Qt::white, Qt::white});
        return button;
    }
    case kTabControl: {
        auto* tabs = new EnTabCtrl(parent);
        tabs->setBackgroundColour(Qt::white);
        return tabs;
    }
    default:
        return nullptr;
    }
}

// A page with a graph, which the measurements draw on.
template <typename Page> Page* withGraph(Page* page, GraphView*& graph) {
    // Stores the page's graph in the caller's variable and passes the page through, so one
    // expression can both build the page and report its graph.
    graph = page->graph();
    return page;
}

} // namespace

KesmoDlg::KesmoDlg(const KesmoSetup& setup)
    : MessageTarget(nullptr), m_setup(setup), m_client(new MainClient(this)),
      m_built(buildDialog(dialogTemplate(102), m_client, topBarControl)),
      m_connectionUi(*this, paramStore(), setup.rememberFolders) {
    g_instance = this;
    setWindowTitle(m_client->windowTitle());
    setFocusPolicy(Qt::StrongFocus);
    resize(m_client->size());
    // The window takes the client's size from the template and cannot be resized.
    setFixedSize(m_client->size());

    ParamStore& model = paramStore();
    // Reuses band sets already bound to the model (KesmoApp creates them before initialising it);
    // otherwise the window owns its own.
    if (auto* bound = dynamic_cast<BandSets*>(bandSetBinder(model))) {
        m_bands = bound;
    } else {
        m_ownBands = std::make_unique<BandSets>(model);
        m_bands = m_ownBands.get();
    }

    // Built in the order the device link needs them: transports, Command, candidates.
    m_command = std::make_unique<Command>(model, linkState());
    // A clock given in the setup replaces steady time for both transports.
    Clock& clock = setup.clock != nullptr ? *setup.clock : steadyClock();
    m_serialPort = std::make_unique<SerialPort>(*m_command, clock, &m_connectionUi);
    m_usbPort = std::make_unique<UsbPort>(*m_command, clock, &m_connectionUi);
    m_serialLink = std::make_unique<SerialLinkPort<SerialPort>>(*m_serialPort);
    m_usbLink = std::make_unique<UsbLinkPort<UsbPort>>(*m_usbPort);
    // Given candidates are used as they are; otherwise ports are discovered, with the preferred
    // port from the setup.
    PortCandidates* candidates = setup.candidates;
    if (candidates == nullptr) {
        m_ownCandidates = std::make_unique<DiscoveredPorts>(setup.preferredPort);
        candidates = m_ownCandidates.get();
    }
    m_connection = std::make_unique<ConnectionControl>(m_connectionUi, *m_command, *candidates,
                                                       *m_serialLink, m_usbLink.get());
    m_addressConnect = std::make_unique<AddressConnect>(
        this, [this](const std::string& address) { m_connection->connectTo(address); });
    // The menu lists ports afresh each time it opens, from the given candidates or else from
    // discovery.
    m_connectMenu = std::make_unique<ConnectMenu>(
        [candidates = setup.candidates] {
            return candidates ? ConnectMenu::fromCandidates(*candidates)
                              : ConnectMenu::discovered();
        },
        [this](const std::string& port, bool usb) { m_connection->connectTo(port, usb); });
    m_sink = std::make_unique<PostingSink>(this);
    setMessageSink(m_sink.get());

    const std::string locale =
        setup.systemLocale.empty() ? QLocale::system().name().toStdString() : setup.systemLocale;
    const LanguageChoice language = chooseLanguage(setup.languageMode, locale);
    // A start language from the command line or the settings overrides the locale's choice; any
    // nonzero value selects 1.
    m_languageFlag =
        setup.startLanguage ? (*setup.startLanguage != 0 ? 1 : 0) : language.languageFlag;
    m_languageButtonVisible = language.buttonVisible;
    m_languageChosen = setup.languageChosen;

    buildTopBar();
    m_measurements = new MeasurementOverlay(m_pageHost, this);
    m_tabs->setCurrentIndex(8);
    // The system page is the first page built and shown; the other pages are built when first
    // selected.
    switchPage(kSystemTab);
    m_tabs->setCurrentIndex(kSystemTab);
    // Runs before m_undo exists, which is why showWhere checks it for null.
    applyLanguage();

    // The language is read through a lambda, so a later switch reaches the progress dialog too.
    m_progress = new Show_Dlg(this, linkState(), [this] { return m_languageFlag; });
    // A read-out or a transfer has ended: what it and the pages it built freed goes back to the
    // system rather than staying resident for the program's life.
    connect(m_progress, &Show_Dlg::faceChanged, this, [](Show_Dlg::Face face) {
        // Memory is handed back only when the dialog reaches its Hidden face.
        if (face == Show_Dlg::Face::Hidden)
            returnFreeMemory();
    });
    m_undo = std::make_unique<UndoController>(
        this, model, linkState(),
        UndoController::Hooks{
            [this](CommandCode code, int arg) { m_connection->sendCommand(code, arg); },
            [this] { refreshAll(); }, [this] { return m_languageFlag; }});
    // Installed after the undo keys' filter, so it sees input first. Connect gives up, the
    // tabs only show.
    m_handshakeGate = std::make_unique<HandshakeGate>(*this, linkState(), [this](QWidget* w) {
        // Exempt: the connect button, the tab control and anything inside it.
        return w == control(kConnectButton) || w == m_tabs || m_tabs->isAncestorOf(w);
    });
    const auto languageFlag = [this] { return m_languageFlag; };
    m_closeGuard =
        std::make_unique<CloseGuard>(*this, *m_command, *m_connection, *m_progress, languageFlag);
    // Recovery exists only when the setup names a folder. After a restore, the connection expects
    // the processor the saved state came from.
    if (setup.recoveryFolder) {
        m_recovery = new Recovery(
            *this, model, *setup.recoveryFolder, [this] { return m_connection->processorPort(); },
            languageFlag);
        if (m_recovery->offerRestore()) {
            m_connection->expectProcessor(m_recovery->restoredProcessor());
            refreshAll();
        }
    }
    // Posted rather than called, so the first connect runs from the event loop once construction
    // has returned.
    postMessage(this, Message::StartConnect);

    m_scroll = SmallScreenScroll::fit(*this, *m_client, setup.screenSize);
}

KesmoDlg::~KesmoDlg() {
    // The link stops before the pages and band sets it may touch are deleted.
    closeLink();
    // The pages refer to this window and its band sets; they go first.
    for (PageDlg*& p : m_pages) {
        delete p; // null for a page never built
        p = nullptr;
    }
    m_outputPage = nullptr;
    m_systemPage = nullptr;
    setMessageSink(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
}

KesmoDlg* KesmoDlg::instance() {
    return g_instance;
}

void KesmoDlg::closeLink() {
    m_serialPort->close();
    m_usbPort->close();
}

ParamStore& KesmoDlg::store() {
    return m_command->store();
}

void KesmoDlg::buildTopBar() {
    for (const Volume& v : kVolumes) {
        if (auto* mute = control<BitButton>(v.mute))
            connect(mute, &QAbstractButton::clicked, this, [this, &v] { muteClicked(v); });
    }
    m_pageMode = control<QComboBox>(kPageModeCombo);
    connect(m_pageMode, &QComboBox::activated, this, &KesmoDlg::pageModeChanged);
    connect(control<BitButton>(kConnectButton), &QAbstractButton::clicked, this,
            &KesmoDlg::connectClicked);
    auto* language = control<BitButton>(kLanguageButton);
    connect(language, &QAbstractButton::clicked, this, &KesmoDlg::languageClicked);
    language->setVisible(m_languageButtonVisible);
    m_tabs = control<EnTabCtrl>(kTabControl);
    for (const UiText& tab : kTabTexts)
        m_tabs->addTab(text(tab, m_languageFlag));
    connect(m_tabs, &BaseTabCtrl::selectionChanged, this, &KesmoDlg::switchPage);
    // Keyboard tab stepping goes through switchPage, so it takes the same path as a click.
    new TabKeys(this, [this](int step) { switchPage(steppedTab(m_currentPage, step, kTabCount)); });
}

// Builds a page on first request and caches it in m_pages. Slots 0–3 are the first four tabs, slot
// 4 the output page, and any other slot within range the system page.
PageDlg* KesmoDlg::builtPage(std::size_t slot) {
    if (slot >= m_pages.size())
        return nullptr;
    PageDlg*& built = m_pages[slot];
    if (built != nullptr)
        return built;
    GraphView* graph = nullptr;
    const auto make = [&]() -> PageDlg* {
        switch (slot) {
        case 0:
            return withGraph(new MusicDlg(m_pageHost, m_client), graph);
        case 1:
            return new DEQ_Dlg(m_pageHost, m_client);
        case 2:
            return withGraph(new Mic_Dlg(m_pageHost, m_client), graph);
        case 3:
            return new Effect_Dlg(m_pageHost, m_client);
        case 4:
            return m_outputPage = withGraph(new MainDlg(m_pageHost, m_client), graph);
        default:
            return m_systemPage = new SysDlg(m_pageHost, m_client);
        }
    };
    built = make();
    if (graph != nullptr)
        m_measurements->attach(graph);
    // Placed inside the tab control's rectangle, 21 pixels below its top and 1 pixel in from the
    // other sides, and kept hidden until switchPage shows it.
    built->setGeometry(m_tabs->geometry().adjusted(1, 21, -1, -1));
    built->raise();
    built->hide();
    // What a page built at start would have been told since.
    built->refreshTexts();
    built->applyUiMode(m_uiMode);
    return built;
}

// Maps a tab to a slot. Example: tab 2 gives slot 2, tabs 4 to 8 all give slot 4, tab 9 gives slot
// 5, and tab 10 or -1 gives null.
PageDlg* KesmoDlg::page(int tab) {
    if (tab < 0 || tab > kSystemTab)
        return nullptr;
    if (tab <= 3)
        return builtPage(static_cast<std::size_t>(tab));
    return builtPage(tab == kSystemTab ? 5 : 4);
}

bool KesmoDlg::languageButtonShown() const {
    return !control(kLanguageButton)->isHidden();
}

void KesmoDlg::switchPage(int tab) {
    // Ignores a repeat of the current tab and a tab out of range; page(tab) builds the page if it
    // is needed.
    if (tab == m_currentPage || page(tab) == nullptr)
        return;
    m_currentPage = tab;
    m_tabs->setCurrentIndex(tab);
    m_command->setSystemPageCurrent(tab == kSystemTab);
    PageDlg* shown = page(tab);
    for (PageDlg* p : m_pages)
        if (p != nullptr && p != shown)
            p->hide();
    shown->show();
    // Only tabs 4–8 reach the output page, which then shows the group for that tab.
    if (shown == m_outputPage)
        m_outputPage->showGroup(tab);
    refreshAll();
}

void KesmoDlg::refreshAll() {
    if (PageDlg* shown = page(m_currentPage)) {
        shown->show();
        shown->refresh();
    }
    refreshTopBar();
    {
        // The combo's signals are blocked while its index is set from m_uiMode.
        const QSignalBlocker quiet(m_pageMode);
        m_pageMode->setCurrentIndex(m_uiMode);
    }
    for (PageDlg* p : m_pages)
        if (p != nullptr)
            p->applyUiMode(m_uiMode);
}

void KesmoDlg::refreshTopBar() {
    // Reads the working system block, so it shows edits that have not yet been sent.
    const SystemBlock& system = store().workingSystem;
    for (const Volume& v : kVolumes) {
        const MasterVolume level = masterLevel(system, v.channel);
        control<BitmapSlider>(v.slider)->setPos(level.volume);
        control<Edit_Static>(v.label)->setValue(level.volume);
        control<BitButton>(v.mute)->setDown(level.muted);
    }
}

void KesmoDlg::volumeMoved(const Volume& v, int position) {
    // moveMasterVolume may store a value other than the position; the slider is then moved back to
    // the stored value. Example: position 70 stored as 60 puts the slider at 60. Moving a volume
    // also clears its mute display.
    const int volume = moveMasterVolume(store().workingSystem, v.channel, position);
    if (volume != position)
        control<BitmapSlider>(v.slider)->setPos(volume);
    control<Edit_Static>(v.label)->setValue(volume);
    control<BitButton>(v.mute)->setDown(false);
}

void KesmoDlg::muteClicked(const Volume& v) {
    auto* mute = control<BitButton>(v.mute);
    // Toggles from the button's own down state, then writes the new state to the working system
    // block.
    const bool muted = !mute->down();
    mute->setDown(muted);
    setMasterMute(store().workingSystem, v.channel, muted);
}

void KesmoDlg::maximumLowered(int channel) {
    // Channel is an index into kVolumes; anything outside 0–2 is ignored.
    if (channel < 0 || channel >= static_cast<int>(kVolumes.size()))
        return;
    const Volume& v = kVolumes[static_cast<std::size_t>(channel)];
    // When followMasterMaximum returns false, the controls stay as they are.
    if (!followMasterMaximum(store().workingSystem, v.channel))
        return;
    const int maximum = masterLevel(store().workingSystem, v.channel).volume;
    control<BitmapSlider>(v.slider)->setPos(maximum);
    control<Edit_Static>(v.label)->setValue(maximum);
    control<BitButton>(v.mute)->setDown(false);
}

void KesmoDlg::pageModeChanged(int index) {
    m_uiMode = index;
    for (PageDlg* p : m_pages)
        if (p != nullptr)
            p->applyUiMode(m_uiMode);
}

void KesmoDlg::languageClicked() {
    // Flips between 0 and 1, then hands the choice to the setup's callback; KesmoApp's callback
    // saves it as "zh" or "en".
    m_languageFlag = m_languageFlag != 0 ? 0 : 1;
    applyLanguage();
    if (m_languageChosen)
        m_languageChosen(m_languageFlag);
}

void KesmoDlg::applyLanguage() {
    for (int i = 0; i < kTabCount; ++i)
        m_tabs->setTabText(i, text(kTabTexts[static_cast<std::size_t>(i)], m_languageFlag));
    control<FontStatic>(kMusicVolumeCaption)->setText(text(kMusicVolumeText, m_languageFlag));
    control<FontStatic>(kMicVolumeCaption)->setText(text(kMicVolumeText, m_languageFlag));
    control<FontStatic>(kEffectVolumeCaption)->setText(text(kEffectVolumeText, m_languageFlag));
    control<BitButton>(kLanguageButton)->setText(text(kLanguageButtonText, m_languageFlag));
    {
        // The combo's items are rebuilt in the new language with signals blocked, and the index is
        // restored so the page mode stays the same.
        const QSignalBlocker quiet(m_pageMode);
        m_pageMode->clear();
        for (const UiText& item : kPageModeTexts)
            m_pageMode->addItem(text(item, m_languageFlag));
        m_pageMode->setCurrentIndex(m_uiMode);
    }
    showProgram(false);
    for (PageDlg* p : m_pages)
        if (p != nullptr)
            p->refreshTexts();
    update();
}

void KesmoDlg::showProgram(bool updateLabel) {
    const bool connected = linkState().connected != 0;
    auto* button = control<BitButton>(kConnectButton);
    auto* label = control<FontStatic>(kProgramLabel);
    // With updateLabel false, the button's down state follows the connection; with true, it stays
    // as it is.
    button->setText(text(connected ? kDisconnectText : kConnectText, m_languageFlag));
    if (!updateLabel)
        button->setDown(connected);
    if (!connected) {
        label->setText(text(kOffLineText, m_languageFlag));
        showWhere();
        return;
    }
    if (!updateLabel) {
        showWhere();
        return;
    }
    const ModeImage& image = store().working;
    std::string name;
    // The program name is read byte by byte from the working image, stopping at the first zero or
    // after kNameSize bytes. Example: 'A', 'B', 0 gives "AB".
    for (std::size_t i = 0; i < layout::image::kNameSize; ++i) {
        const std::uint8_t c = image.byte(layout::image::kName + i);
        if (c == 0)
            break;
        name.push_back(static_cast<char>(c));
    }
    const int number = store().workingSystem.byte(sb::kCurrentMode);
    // Names are single-byte text on the device.
    label->setText(QString::fromLatin1(programLabel(number, name)));
    showWhere();
}

void KesmoDlg::showWhere() {
    auto* label = control<FontStatic>(kProgramLabel);
    // The port appears only while connected; otherwise the title is built from the label text
    // alone.
    const std::string port = linkState().connected != 0 ? m_connection->currentPort() : "";
    const QString where =
        QString::fromStdString(windowTitleText(label->text().trimmed().toStdString(), port));
    setWindowTitle(where);
    label->setToolTip(where);
    // Null while the constructor's first applyLanguage runs.
    if (m_undo)
        m_undo->markTitle();
}

void KesmoDlg::reloadSystemPage() {
    // Also null-checked because the system page is built only once that tab is first shown.
    if (m_currentPage == kSystemTab && m_systemPage != nullptr)
        m_systemPage->refresh();
}

void KesmoDlg::connectClicked() {
    m_connection->connect();
}

void KesmoDlg::lampsArrived(int which) {
    // The current tab can be the system tab only after switchPage has built the system page.
    if (m_currentPage == kSystemTab)
        m_systemPage->lampsArrived(which);
    // The gate is set whatever tab is showing.
    linkState().lamps.gate = 1;
}

bool KesmoDlg::onMessage(Message message, std::intptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case Message::SliderTracking:
    case Message::SliderChanged:
        // wParam carries the control id and lParam the position; only the matching volume row
        // reacts.
        for (const Volume& v : kVolumes)
            if (v.slider == wParam)
                volumeMoved(v, static_cast<int>(lParam));
        return true;
    case Message::SystemBlockArrived:
        reloadSystemPage();
        refreshTopBar();
        m_connection->systemBlockArrived();
        return true;
    case Message::WorkingModeArrived: {
        {
            // The device link copied the image on its thread; the band sets are ours.
            std::lock_guard lock(modelLock());
            rebindBandSets(store());
        }
        // Settings sent to the processor are still the user's edits, with their history.
        if (wParam == 0)
            m_undo->newHistory();
        refreshAll();
        showProgram(true);
        return true;
    }
    case Message::LampsArrived:
        lampsArrived(static_cast<int>(wParam));
        return true;
    case Message::PortLost:
        // The connection handles the loss first; the meters are cleared only if the link is
        // actually down afterwards.
        m_connection->handleMessage(message, wParam, lParam);
        if (linkState().connected == 0 && m_systemPage != nullptr)
            m_systemPage->clearMeters();
        return true;
    default:
        return m_connection->handleMessage(message, wParam, lParam);
    }
}

void KesmoDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Focus moves to the window itself, so an edit box loses focus and the key goes no
        // further.
        setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    case Qt::Key_F1:
        showAbout();
        event->accept();
        return;
    default:
        MessageTarget::keyPressEvent(event);
    }
}

void KesmoDlg::paintEvent(QPaintEvent*) {
    // Around the client area when a small screen's window is larger than the design.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(30, 32, 36));
}

void KesmoDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Undo entries come first, then the connect entries, then About after a separator.
    m_undo->addEntries(menu);
    m_connectMenu->addTo(menu, m_languageFlag);
    m_addressConnect->addTo(menu, m_languageFlag);
    menu.addSeparator();
    menu.addAction(text(kAboutEntryText, m_languageFlag), this, &KesmoDlg::showAbout);
    menu.exec(event->globalPos());
}

void KesmoDlg::showAbout() {
    openAboutBox(this, m_languageFlag);
}

void KesmoDlg::closeEvent(QCloseEvent* event) {
    const CloseGuard::Outcome outcome = m_closeGuard->prepareClose();
    // On Stay the window remains open and nothing else happens.
    if (outcome == CloseGuard::Outcome::Stay) {
        event->ignore();
        return;
    }
    m_closing = true;
    if (m_recovery != nullptr)
        m_recovery->finish(outcome == CloseGuard::Outcome::Offline);
    closeLink();
    event->accept();
}

QScrollBar* KesmoDlg::horizontalBar() const {
    // Both bars are null when the window did not need scrolling.
    return m_scroll != nullptr ? m_scroll->horizontalBar() : nullptr;
}

QScrollBar* KesmoDlg::verticalBar() const {
    return m_scroll != nullptr ? m_scroll->verticalBar() : nullptr;
}

} // namespace kesmo
