// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace corvale {

// Identity of one version of a file: a rename over it or any write to it changes the stamp.
struct FileStamp
{
    bool exists = false;
    uint64_t dev = 0;
    uint64_t ino = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// An owned file descriptor.
class UniqueFd
{
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return m_fd; }
    int Release();
    void Reset(int fd = -1);

private:
    int m_fd;
};

// The largest file the program reads whole: a settings hive or rule file of this size is already
// absurd, and a file that keeps growing must not fill the memory.
inline constexpr int64_t kMaxReadSize = int64_t(64) << 20;

// Reads a whole regular file; 0 or an errno value. Opening never waits (a FIFO or a device answers at
// once), and only a regular file is read: EISDIR for a directory, ENOTSUP for any other kind, EFBIG
// above maxSize. A missing file is ENOENT. With keep, the file stays open there: while it is open its
// inode number cannot be given to a new file, so an equal stamp later means the same file.
int ReadRegularFile(const std::filesystem::path& file, std::string& text, FileStamp* stamp = nullptr,
                    UniqueFd* keep = nullptr, int64_t maxSize = kMaxReadSize);

// Reads a file that the kernel makes as it is read (/proc, /sys): its size shows as 0 and each read
// is a fresh text, so it is read once to its end, never compared with its stamp. EFBIG above maxSize.
int ReadKernelFile(const std::filesystem::path& file, std::string& text, int64_t maxSize);

struct AtomicWriteOptions
{
    // Mode of a file that did not exist before; the process's umask applies.
    mode_t newFileMode = 0666;
    // A new file gets the owner of its directory: a privileged run writing into a user's directory
    // must leave files the user can still read and replace.
    bool newFileTakesDirectoryOwner = false;
};

// Replaces target with text: a new file beside it (created exclusively) is written and flushed,
// given the old file's owner and mode, renamed over target, and the directory is flushed. Afterwards
// target holds either its old or its new contents, never a mix or a part. A target that exists and
// is not a regular file is left alone (EISDIR, ENOTSUP); EPERM when the old file belongs to someone
// else and the process cannot keep that owner. A symbolic link is replaced itself, not the file it
// names (with the link's owner), so that nothing is written outside the directory named.
// stamp describes the new file, which stays open in keep as ReadRegularFile does.
int WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                        const AtomicWriteOptions& options = {}, FileStamp* stamp = nullptr,
                        UniqueFd* keep = nullptr);

// Writes all of text to fd, going on after short writes and interruptions; 0 or an errno value.
int WriteAll(int fd, std::string_view text);

// Names of the temporary files WriteFileAtomically makes for target: this prefix and 6 characters.
std::string TempFilePrefix(const std::filesystem::path& target);

// Gives fd (a file or directory the process has just made in dir) the owner of dir when the process
// is someone else; see AtomicWriteOptions::newFileTakesDirectoryOwner. 0 or an errno value.
int TakeDirectoryOwner(int fd, const std::filesystem::path& dir);

} // namespace corvale
