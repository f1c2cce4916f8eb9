// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HiveFile.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace corvale {

namespace {

// Closes fd; a close failure after writing means the data may not have reached the file.
int CloseChecked(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

// Opens the lock file, making it when it is missing; a made one takes the directory's owner.
int OpenLockFile(const std::filesystem::path& lockFile)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO, which Acquire then refuses as no regular
    // file. Reading is enough, since flock needs no write access.
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int attempt = 0; attempt < 10; ++attempt) {
        // O_EXCL shows whether this call made the file; only then is its owner changed.
        int fd = ::open(lockFile.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            TakeDirectoryOwner(fd, lockFile.parent_path());
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        fd = ::open(lockFile.c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        // Removed between the two opens: make it again.
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

int StatFile(const std::filesystem::path& file, FileStamp& stamp)
{
    struct stat st;
    stamp = {};
    // A missing file is no error: it returns 0 with the cleared stamp, whose exists is false.
    if (::stat(file.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    stamp.exists = true;
    stamp.dev = st.st_dev;
    stamp.ino = st.st_ino;
    stamp.size = st.st_size;
    stamp.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return 0;
}

int ReadWholeFile(const std::filesystem::path& file, std::string& text, FileStamp& stamp, UniqueFd* keep)
{
    const int rc = ReadRegularFile(file, text, &stamp, keep);
    return rc == ENOENT ? 0 : rc;
}

int MakeDirectories(const std::filesystem::path& dir)
{
    if (dir.empty())
        return 0;
    std::filesystem::path sofar;
    // For a/b/c this tries a, a/b and a/b/c in turn. An absolute path starts with the root, which
    // exists already.
    for (const auto& part : dir) {
        const std::filesystem::path parent = sofar;
        sofar /= part;
        if (::mkdir(sofar.c_str(), 0700) != 0) {
            // Something other than a directory may bear the name too; the stat at the end finds
            // that out for the last part.
            if (errno == EEXIST)
                continue;
            return errno;
        }
        // The owner is set through a descriptor opened without following links, so it goes to a
        // directory at that name and not to a link's target. A failed open is passed over.
        if (int fd = ::open(sofar.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
            TakeDirectoryOwner(fd, parent);
            ::close(fd);
        }
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int FileLock::Acquire(const std::filesystem::path& lockFile, std::chrono::milliseconds wait)
{
    m_fd.Reset(OpenLockFile(lockFile));
    if (m_fd.Get() < 0)
        return errno;
    struct stat st;
    if (const int rc = ::fstat(m_fd.Get(), &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : ENOTSUP; rc != 0) {
        m_fd.Reset();
        return rc;
    }
    // Polled without blocking: a holder that never lets go (a stopped instance, a dead network file
    // system) must not hold up the window for longer than the wait.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // The pauses grow as 1, 2, 4, 8, 16, 32 and then 50 ms, so a short hold is noticed soon and a
    // long one costs little.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            const int rc = errno;
            m_fd.Reset();
            return rc;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            m_fd.Reset();
            return EWOULDBLOCK;
        }
        // Cut to the time left, so one more try comes at about the deadline. A wait of 0 gives a
        // single try unless a signal interrupts it.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

int ReplaceFileDurably(const std::filesystem::path& target, std::string_view text, FileStamp& stamp,
                       UniqueFd* keep)
{
    AtomicWriteOptions options;
    options.newFileMode = 0600;
    options.newFileTakesDirectoryOwner = true;
    return WriteFileAtomically(target, text, options, &stamp, keep);
}

void RemoveLeftoverTemps(const std::filesystem::path& target)
{
    const std::string prefix = TempFilePrefix(target);
    std::error_code ec;
    // A bare file name has an empty parent path, which cannot be opened as a directory.
    const std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only names with exactly six characters after the prefix go; longer or shorter ones that
        // share it stay.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            ::unlink(it->path().c_str());
    }
}

int KeepBrokenCopy(const std::filesystem::path& target, std::string_view text, std::filesystem::path* copy)
{
    std::time_t now = std::time(nullptr);
    struct tm tmNow;
    ::localtime_r(&now, &tmNow);
    char when[32];
    std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &tmNow);
    const std::string base = target.string() + ".broken-" + when;
    // Tries the plain name, then -2, -3 and so on up to -999. O_EXCL makes an existing copy move
    // the search on instead of being overwritten.
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        TakeDirectoryOwner(fd, target.parent_path());
        int rc = WriteAll(fd, text);
        if (rc == 0 && ::fsync(fd) != 0)
            rc = errno;
        // Closed whether or not the write worked, and the first error is the one returned. A copy
        // that failed at any step is removed, so none is left half written.
        int closeRc = CloseChecked(fd);
        if (rc == 0)
            rc = closeRc;
        if (rc != 0) {
            ::unlink(name.c_str());
            return rc;
        }
        if (copy)
            *copy = name;
        return 0;
    }
    return EEXIST;
}

} // namespace corvale
