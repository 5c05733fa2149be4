/*
 * Works out where the preset save and open dialogs start and what name a save proposes. Each
 * dialog opens in the folder of the last file a dialog returned, if that folder still exists, or
 * else in the parent of the given start path. The start path's file name is passed as the dialog's
 * pattern. A save first creates its folder and proposes a name built from the working mode's name
 * bytes or from today's date. A chosen file's folder is written to the settings only when the
 * object was built with `remember` set.
 */
#include "shell/PresetDialogs.h"

#include "controls/DialogSeam.h"
#include "model/ModeImage.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kesmo {

namespace {

const QString kLastFolderKey = QStringLiteral("presets/lastFolder");

// Each call opens the settings under the same organisation and application name, so the read in
// the constructor and the write in used() meet.
QSettings settings() {
    return QSettings(QStringLiteral("kesmo"), QStringLiteral("kesmo"));
}

// Only the last component of `start` is used here; its parent is the fallback folder in
// startFolder.
QString patternOf(const std::filesystem::path& start) {
    return QString::fromStdString(start.filename().string());
}

} // namespace

PresetDialogs::PresetDialogs(QWidget* owner, const ParamStore& store, bool remember)
    : m_owner(owner), m_store(store), m_remember(remember) {
    // Without `remember` the last folder starts empty, so the first dialog opens in the start
    // path's parent.
    if (m_remember)
        m_lastFolder = settings().value(kLastFolderKey).toString();
}

QString PresetDialogs::suggestedName(PresetFileKind kind) const {
    if (kind == PresetFileKind::Bank)
        return QStringLiteral("bank-%1.dat").arg(QDate::currentDate().toString(Qt::ISODate));
    QByteArray name;
    // Reads at most kNameSize bytes and stops at the first zero byte; for example
    // 'M','O','D','E',' ','1',0 gives "MODE 1.dia".
    for (std::size_t i = 0; i < layout::image::kNameSize; ++i) {
        const std::uint8_t c = m_store.working.byte(layout::image::kName + i);
        if (c == 0)
            break;
        // Characters a file name cannot hold become '-'.
        name.push_back(c == '/' || c < 0x20 ? '-' : static_cast<char>(c));
    }
    // Latin-1 maps each byte to one character, and trimming drops padding spaces. An empty or
    // all-space name falls back to "mode.dia".
    const QString trimmed = QString::fromLatin1(name).trimmed();
    return (trimmed.isEmpty() ? QStringLiteral("mode") : trimmed) + QStringLiteral(".dia");
}

QString PresetDialogs::startFolder(const std::filesystem::path& start) const {
    // A remembered folder that no longer exists is skipped, and the start path's parent is used
    // instead.
    if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
        return m_lastFolder;
    return QString::fromStdString(start.parent_path().string());
}

void PresetDialogs::used(const QString& file) {
    // The folder of the chosen file is kept, not the file itself, so the next dialog of either
    // kind opens there.
    m_lastFolder = QFileInfo(file).absolutePath();
    if (m_remember)
        settings().setValue(kLastFolderKey, m_lastFolder);
}

std::optional<std::string> PresetDialogs::save(PresetFileKind kind,
                                               const std::filesystem::path& start) {
    const QString folder = startFolder(start);
    // mkpath also creates any missing parents, and its result is not checked.
    QDir().mkpath(folder);
    const auto chosen = dialogSeam().saveFile(m_owner, QDir(folder).filePath(suggestedName(kind)),
                                              patternOf(start));
    // A cancelled dialog leaves the last folder unchanged.
    if (!chosen)
        return std::nullopt;
    used(*chosen);
    return chosen->toStdString();
}

std::optional<std::string> PresetDialogs::open(const std::filesystem::path& start) {
    const auto chosen = dialogSeam().openFile(m_owner, startFolder(start), patternOf(start));
    if (!chosen)
        return std::nullopt;
    used(*chosen);
    return chosen->toStdString();
}

} // namespace kesmo
