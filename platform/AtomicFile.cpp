// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvale {

namespace {

FileStamp StampOf(const struct stat& st)
{
    FileStamp s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// What a path that is no regular file is refused with.
int KindError(mode_t mode)
{
    return S_ISREG(mode) ? 0 : S_ISDIR(mode) ? EISDIR : ENOTSUP;
}

// Up to limit bytes and one more, so that a file that grew past the limit is seen to be too big.
int ReadAll(int fd, std::string& text, int64_t limit, int64_t sizeHint)
{
    text.clear();
    text.reserve(static_cast<size_t>(std::min(sizeHint, limit) + 1));
    char buf[65536];
    for (;;) {
        const int64_t room = limit + 1 - static_cast<int64_t>(text.size());
        if (room <= 0)
            return EFBIG;
        ssize_t n = ::read(fd, buf, static_cast<size_t>(std::min<int64_t>(room, sizeof buf)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return static_cast<int64_t>(text.size()) > limit ? EFBIG : 0;
        text.append(buf, static_cast<size_t>(n));
    }
}

int SyncDirectory(const std::filesystem::path& dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot flush a directory; the rename is then as durable as they make it.
    return rc == EINVAL ? 0 : rc;
}

std::string RandomSuffix()
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t bytes[6];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        uint64_t t = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (static_cast<uint64_t>(::getpid()) << 40);
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(t);
            t = t * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string s;
    for (uint8_t b : bytes)
        s += kChars[b % (sizeof kChars - 1)];
    return s;
}

// A new file beside target that nobody else can have opened: O_EXCL, and no link followed.
int CreateTemp(const std::filesystem::path& target, mode_t mode, std::string& name)
{
    const std::filesystem::path dir = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = (dir / TempFilePrefix(target)).string() + RandomSuffix();
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// What the replaced file leaves to its successor.
struct OldFile
{
    bool exists = false;
    bool keepMode = false;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

int InspectTarget(const std::filesystem::path& target, OldFile& old)
{
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    old.exists = true;
    old.uid = st.st_uid;
    old.gid = st.st_gid;
    if (S_ISLNK(st.st_mode)) {
        // The link is replaced; what it names decides whether that is a file one may write over.
        struct stat named;
        if (::stat(target.c_str(), &named) != 0)
            return errno == ENOENT ? 0 : errno;
        st.st_mode = named.st_mode;
    }
    if (int rc = KindError(st.st_mode); rc != 0)
        return rc;
    old.keepMode = true;
    old.mode = st.st_mode & 0777;
    return 0;
}

// Gives the new file the old one's owner and mode before it takes the old one's place.
int KeepOwnerAndMode(int fd, const OldFile& old)
{
    if (old.uid != ::geteuid() || old.gid != ::getegid()) {
        if (::fchown(fd, old.uid, old.gid) != 0) {
            // The owner's own file keeps its owner even where its group cannot be kept.
            if (old.uid != ::geteuid())
                return errno;
        }
    }
    if (old.keepMode && ::fchmod(fd, old.mode) != 0)
        return errno;
    return 0;
}

} // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int UniqueFd::Release()
{
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::Reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

int ReadRegularFile(const std::filesystem::path& file, std::string& text, FileStamp* stamp, UniqueFd* keep,
                    int64_t maxSize)
{
    text.clear();
    if (stamp)
        *stamp = {};
    if (keep)
        keep->Reset();
    // Refused before it is opened: opening some devices already does something.
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        return errno;
    if (int rc = KindError(st.st_mode); rc != 0)
        return rc;
    UniqueFd owned(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int fd = owned.Get();
    if (fd < 0)
        return errno;
    int rc = 0;
    // A file edited in place while it is read is read again, so that the stamp fits the text.
    for (int attempt = 0; attempt < 5; ++attempt) {
        struct stat before, after;
        if (::fstat(fd, &before) != 0) {
            rc = errno;
            break;
        }
        // Swapped for something else since the check by name.
        if ((rc = KindError(before.st_mode)) != 0)
            break;
        if (before.st_size > maxSize) {
            rc = EFBIG;
            break;
        }
        if (::lseek(fd, 0, SEEK_SET) < 0) {
            rc = errno;
            break;
        }
        if ((rc = ReadAll(fd, text, maxSize, before.st_size)) != 0)
            break;
        if (::fstat(fd, &after) != 0) {
            rc = errno;
            break;
        }
        if (stamp)
            *stamp = StampOf(before);
        if (StampOf(before) == StampOf(after) && static_cast<int64_t>(text.size()) == before.st_size)
            break;
    }
    if (rc != 0) {
        text.clear();
        if (stamp)
            *stamp = {};
    } else if (keep) {
        *keep = std::move(owned);
    }
    return rc;
}

int ReadKernelFile(const std::filesystem::path& file, std::string& text, int64_t maxSize)
{
    text.clear();
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno;
    const int rc = ReadAll(fd.Get(), text, maxSize, 0);
    if (rc != 0)
        text.clear();
    return rc;
}

std::string TempFilePrefix(const std::filesystem::path& target)
{
    return target.filename().string() + ".tmp-";
}

int TakeDirectoryOwner(int fd, const std::filesystem::path& dir)
{
    struct stat st;
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0)
        return errno;
    if (st.st_uid == ::geteuid())
        return 0;
    return ::fchown(fd, st.st_uid, st.st_gid) == 0 ? 0 : errno;
}

int WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                        const AtomicWriteOptions& options, FileStamp* stamp, UniqueFd* keep)
{
    OldFile old;
    if (int rc = InspectTarget(target, old); rc != 0)
        return rc;
    std::string temp;
    UniqueFd file(CreateTemp(target, old.keepMode ? 0600 : options.newFileMode, temp));
    if (file.Get() < 0)
        return errno;
    int rc = 0;
    if (old.exists)
        rc = KeepOwnerAndMode(file.Get(), old);
    else if (options.newFileTakesDirectoryOwner)
        TakeDirectoryOwner(file.Get(), target.parent_path()); // not permitted: the file stays ours
    if (rc == 0)
        rc = WriteAll(file.Get(), text);
    // Once fsync has succeeded the data is on the disk; close has nothing left to report.
    if (rc == 0 && ::fsync(file.Get()) != 0)
        rc = errno;
    struct stat st;
    if (rc == 0 && ::fstat(file.Get(), &st) != 0)
        rc = errno;
    if (rc == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        rc = errno;
    if (rc != 0) {
        ::unlink(temp.c_str());
        return rc;
    }
    if (stamp)
        *stamp = StampOf(st);
    if (keep) {
        // Held for its inode only: read-only, so that it keeps no writer on the file system (a
        // writer would stop it from being made read-only).
        const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
        const int reopened = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
        *keep = reopened >= 0 ? UniqueFd(reopened) : std::move(file);
    }
    file.Reset();
    const std::filesystem::path dir = target.parent_path();
    return SyncDirectory(dir.empty() ? "." : dir);
}

int WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return 0;
}

} // namespace corvale
