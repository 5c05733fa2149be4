#pragma once

#include <filesystem>

namespace kesmo {

// Where the preset file dialogs start.
struct PresetFolders {
    std::filesystem::path singleModeStart; // <working directory>/MusicFile/*.dia
    std::filesystem::path bankStart;       // <working directory>/MusicFile/*.dat
};

// The dialogs' start in a folder, which is created only when a file is saved there.
PresetFolders presetFoldersIn(const std::filesystem::path& folder);

// Creates "MusicFile" and "Mode" in the working directory when missing. A folder that cannot be
// created is left to the file dialogs and the write errors of the exports.
PresetFolders ensurePresetFolders(const std::filesystem::path& workingDirectory);

} // namespace kesmo
