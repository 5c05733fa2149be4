#pragma once

#include "connection/ConnectionUi.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace kesmo {

class ParamStore;

// The preset file dialogs: they start in the last folder used (remembered in the settings when
// `remember` is set), else in the preset folder, which a save creates; a save suggests a name.
class PresetDialogs final {
public:
    PresetDialogs(QWidget* owner, const ParamStore& store, bool remember);

    std::optional<std::string> save(PresetFileKind kind, const std::filesystem::path& start);
    std::optional<std::string> open(const std::filesystem::path& start);

    // "MODE 1.dia" from the working mode's name, "bank-2026-12-11.dat" for the bank.
    QString suggestedName(PresetFileKind kind) const;

private:
    QString startFolder(const std::filesystem::path& start) const;
    void used(const QString& file);

    QWidget* m_owner;
    const ParamStore& m_store;
    bool m_remember;
    QString m_lastFolder;
};

} // namespace kesmo
