/*
 * Writes a file from composed bytes and flushes it to the disk, and renames one file over another
 * with write-through. A caller can use the two together to write a temporary file and then replace
 * the real one with it.
 */
#include "platform/DurableFile.h"

#include <algorithm>
#include <windows.h>

namespace kesmo {

namespace fs = std::filesystem;

bool writeFileDurably(const fs::path& path,
                      const std::function<std::vector<std::uint8_t>()>& compose) {
    // Share mode 0 keeps other openers out while the file is written, and CREATE_ALWAYS truncates
    // any earlier contents.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // compose runs only after the open succeeds, so a failed open costs no composing.
    const std::vector<std::uint8_t> bytes = compose();
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        // WriteFile takes a DWORD count, so writes are capped at 2^30 bytes; for example, 3 GiB
        // goes out in three calls.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        // A write of zero bytes counts as a failure, so the loop cannot spin without progress.
        ok = ::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    ok = ok && ::FlushFileBuffers(file);
    // The handle is closed even after a failed write, and true comes back only if every step and
    // the close all succeeded.
    return ::CloseHandle(file) && ok;
}

bool replaceFileDurably(const fs::path& from, const fs::path& to) {
    // Write-through: the call returns once the rename is on the disk.
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace kesmo
