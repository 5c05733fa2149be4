/*
 * Builds wildcard start paths for the preset file dialogs, optionally creating the working
 * directory's folders first.
 */
#include "model/PresetFolders.h"

#include <system_error>

namespace kesmo {

PresetFolders presetFoldersIn(const std::filesystem::path& folder) {
    return {folder / "*.dia", folder / "*.dat"};
}

PresetFolders ensurePresetFolders(const std::filesystem::path& workingDirectory) {
    const std::filesystem::path musicFile = workingDirectory / "MusicFile";
    std::error_code ignored;
    // The error_code overload neither throws nor fails on an existing folder; "Mode" gets no
    // pattern.
    std::filesystem::create_directory(musicFile, ignored);
    std::filesystem::create_directory(workingDirectory / "Mode", ignored);
    return {musicFile / "*.dia", musicFile / "*.dat"};
}

} // namespace kesmo
