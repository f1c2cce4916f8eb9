#include "platform/HiveFile.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

int ReadAll(int fd, std::string& text)
{
    text.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        text.append(buf, static_cast<size_t>(n));
    }
}

// Closes fd; a close failure after writing means the data may not have reached the file.
int CloseChecked(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

int SyncDirectory(const std::filesystem::path& dir)
{
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}

std::string TempPrefix(const std::filesystem::path& target)
{
    return target.filename().string() + ".tmp-";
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

int StatFile(const std::filesystem::path& file, FileStamp& stamp)
{
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        stamp = {};
        return errno == ENOENT ? 0 : errno;
    }
    stamp = StampOf(st);
    return 0;
}

int ReadWholeFile(const std::filesystem::path& file, std::string& text, FileStamp& stamp, UniqueFd* keep)
{
    text.clear();
    stamp = {};
    if (keep)
        keep->Reset();
    UniqueFd owned(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = owned.Get();
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    int rc = 0;
    // A file edited in place while it is read is read again, so that the stamp fits the text.
    for (int attempt = 0; attempt < 5; ++attempt) {
        struct stat before, after;
        if (::fstat(fd, &before) != 0) {
            rc = errno;
            break;
        }
        if (::lseek(fd, 0, SEEK_SET) < 0 || (rc = ReadAll(fd, text)) != 0) {
            rc = rc ? rc : errno;
            break;
        }
        if (::fstat(fd, &after) != 0) {
            rc = errno;
            break;
        }
        stamp = StampOf(before);
        if (stamp == StampOf(after) && static_cast<int64_t>(text.size()) == stamp.size)
            break;
    }
    if (rc != 0) {
        text.clear();
        stamp = {};
    } else if (keep) {
        *keep = std::move(owned);
    }
    return rc;
}

int MakeDirectories(const std::filesystem::path& dir)
{
    if (dir.empty())
        return 0;
    std::filesystem::path sofar;
    for (const auto& part : dir) {
        sofar /= part;
        if (::mkdir(sofar.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        return errno;
    }
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int FileLock::Acquire(const std::filesystem::path& lockFile)
{
    m_fd.Reset(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (m_fd.Get() < 0)
        return errno;
    while (::flock(m_fd.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int ReplaceFileDurably(const std::filesystem::path& target, std::string_view text, FileStamp& stamp,
                       UniqueFd* keep)
{
    const std::filesystem::path dir = target.parent_path();
    std::string name = (dir / TempPrefix(target)).string() + "XXXXXX";
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back('\0');
    UniqueFd file(::mkostemp(templ.data(), O_CLOEXEC)); // mode 0600
    if (file.Get() < 0)
        return errno;
    const char* temp = templ.data();
    struct stat st;
    int rc = WriteAll(file.Get(), text);
    // Once fsync has succeeded the data is on the disk; close has nothing left to report.
    if (rc == 0 && ::fsync(file.Get()) != 0)
        rc = errno;
    if (rc == 0 && ::fstat(file.Get(), &st) != 0)
        rc = errno;
    if (rc == 0 && ::rename(temp, target.c_str()) != 0)
        rc = errno;
    if (rc != 0) {
        ::unlink(temp);
        return rc;
    }
    stamp = StampOf(st);
    if (keep)
        *keep = std::move(file);
    file.Reset();
    return SyncDirectory(dir);
}

void RemoveLeftoverTemps(const std::filesystem::path& target)
{
    const std::string prefix = TempPrefix(target);
    std::error_code ec;
    const std::filesystem::path dir = target.parent_path().empty() ? "." : target.parent_path();
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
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
    for (int n = 1; n < 1000; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        int rc = WriteAll(fd, text);
        if (rc == 0 && ::fsync(fd) != 0)
            rc = errno;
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
