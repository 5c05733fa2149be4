#include "shell/KesmoApp.h"

#include "filters/BandSets.h"
#include "model/RecoveryFile.h"
#include "model/WorkingModel.h"
#include "platform/Ch9326.h"
#include "resources/Skin.h"
#include "shell/KesmoDlg.h"
#include "shell/SignalCloser.h"
#include "shell/TestEditHook.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace kesmo {

namespace {

constexpr char kLanguageSetting[] = "language";

// The language button's last choice, "zh" or "en"; unset before the first click.
std::optional<int> rememberedLanguage() {
    const QString value = QSettings().value(kLanguageSetting).toString();
    if (value == QLatin1String("zh"))
        return 1;
    if (value == QLatin1String("en"))
        return 0;
    return std::nullopt;
}

} // namespace

KesmoApp::KesmoApp(int& argc, char** argv, const KesmoOptions& options)
    : m_application(std::make_unique<QApplication>(argc, argv)) {
    QApplication::setApplicationName(QStringLiteral("Kesmo"));
    // Settings live in ~/.config/kesmo/.
    QApplication::setOrganizationName(QStringLiteral("kesmo"));
    // Wayland shells find the menu entry, and so the icon, by this name.
    QApplication::setDesktopFileName(QStringLiteral("kesmo"));
    // A bridge library that cannot start leaves the serial ports usable.
    CH9326DllInt();

    ParamStore& store = paramStore();
    // Registered before the defaults so that initialisation binds every band set.
    m_bands = std::make_unique<BandSets>(store);
    initialiseModel(store);
    // Presets start in the documents folder, not in whatever folder the program started from.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    store.presetFolders = presetFoldersIn(std::filesystem::path(documents.toStdString()) / "Kesmo");

    KesmoSetup setup;
    setup.systemLocale = QLocale::system().name().toStdString();
    setup.startLanguage = options.languageFlag ? options.languageFlag : rememberedLanguage();
    setup.languageChosen = [](int languageFlag) {
        QSettings settings;
        settings.setValue(kLanguageSetting, languageFlag != 0 ? "zh" : "en");
        settings.sync();
    };
    setup.preferredPort = options.port;
    setup.recoveryFolder = recoveryFolder();
    setup.rememberFolders = true;
    m_window = std::make_unique<KesmoDlg>(setup);
    new SignalCloser(*m_window);
    TestEditHook::install(*m_window);
}

KesmoApp::~KesmoApp() {
    // The window stops the link's worker before the band sets and the application go.
    m_window.reset();
    m_bands.reset();
}

int KesmoApp::exec() {
    m_window->show();
    // The window manager takes the icon at seven sizes, each drawn for it: the window is on the
    // screen first.
    QTimer::singleShot(0, m_window.get(), [] { QApplication::setWindowIcon(programIcon()); });
    const int result = QApplication::exec();
    m_window->closeLink();
    return result;
}

} // namespace kesmo
