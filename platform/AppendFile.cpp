// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AppendFile.h"

#include "platform/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvale {

namespace {

constexpr mode_t kNewFileMode = 0666; // the process's umask applies

int OpenForWriting(const std::filesystem::path& path, int flags)
{
    for (;;) {
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | flags, kNewFileMode);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

} // namespace

int PrepareFile(const std::filesystem::path& path, bool truncate)
{
    const UniqueFd fd(OpenForWriting(path, truncate ? O_TRUNC : O_APPEND));
    return fd.Get() < 0 ? errno : 0;
}

int AppendWhole(const std::filesystem::path& path, std::string_view text)
{
    UniqueFd fd(OpenForWriting(path, O_APPEND));
    if (fd.Get() < 0)
        return errno;
    struct stat before = {};
    const bool regular = ::fstat(fd.Get(), &before) == 0 && S_ISREG(before.st_mode);
    int rc = WriteAll(fd.Get(), text);
    if (rc != 0 && regular) {
        // Nothing of a text that did not fit stays behind for a reader to take for a whole one; when
        // even that fails, the write's own failure is the one reported.
        [[maybe_unused]] const int cut = ::ftruncate(fd.Get(), before.st_size);
    }
    // A file system that writes back late (NFS) reports a lost write only here.
    if (::close(fd.Release()) != 0 && rc == 0 && errno != EINTR)
        rc = errno;
    return rc;
}

} // namespace corvale
