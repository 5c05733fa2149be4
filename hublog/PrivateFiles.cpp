#include "hublog/PrivateFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kesmo {

namespace {

bool fail(std::string* error, const std::string& what) {
    if (error != nullptr)
        *error = what + ": " + std::strerror(errno);
    return false;
}

// Takes the open descriptor: checks it is ours and of the right kind, narrows its mode.
bool narrow(int fd, mode_t type, mode_t mode, const std::filesystem::path& path,
            std::string* error) {
    if (fd < 0)
        return fail(error, "cannot open " + path.string());
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == type && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 07777) != mode)
        ok = ::fchmod(fd, mode) == 0;
    const int saved = errno;
    ::close(fd);
    errno = ok ? 0 : (saved != 0 ? saved : EPERM);
    return ok || fail(error, "cannot make " + path.string() + " private");
}

} // namespace

bool ensurePrivateFolder(const std::filesystem::path& folder, std::string* error) {
    std::error_code ec;
    if (folder.has_parent_path())
        std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(error, "cannot create " + folder.string());
    // O_NOFOLLOW: a link planted in the folder's place must not lend us someone else's folder.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return narrow(fd, S_IFDIR, 0700, folder, error);
}

bool ensurePrivateFile(const std::filesystem::path& file, std::string* error) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    return narrow(fd, S_IFREG, 0600, file, error);
}

} // namespace kesmo
