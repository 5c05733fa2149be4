/*
 * Creates a uniquely named folder under the system temporary folder with mkdtemp and removes it,
 * with everything in it, on destruction. Copying is deleted so only one object ever removes a
 * given folder.
 */
#pragma once

#include <filesystem>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace kesmo {

// A fresh folder under the system's temporary folder, removed with what it holds.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kesmo-hub-XXXXXX");
        // mkdtemp fills in the XXXXXX in place. If it fails, m_path stays empty, path() returns an
        // empty path and the destructor removes nothing.
        if (::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace kesmo
