#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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

// File-level steps of the hive; each returns 0 or an errno value.

int StatFile(const std::filesystem::path& file, FileStamp& stamp);
// The whole file; a missing file reads as empty with stamp.exists false. With keep, the file
// stays open there: while it is open its inode number cannot be given to a new file, so an equal
// stamp later means the same file.
int ReadWholeFile(const std::filesystem::path& file, std::string& text, FileStamp& stamp,
                  UniqueFd* keep = nullptr);
// Creates the directory and its missing parents, mode 0700.
int MakeDirectories(const std::filesystem::path& dir);

// An exclusive flock on a lock file, held until destruction. The lock file is never removed:
// removing it would let a later process lock a different inode than a waiting one.
class FileLock
{
public:
    int Acquire(const std::filesystem::path& lockFile);

private:
    UniqueFd m_fd; // closing it releases the lock
};

// Writes text to a new file beside target, flushes it, renames it over target and flushes the
// directory: afterwards target holds either its old or its new contents, never a mix. stamp
// describes the new file, which stays open in keep as ReadWholeFile does. Call with the lock held.
int ReplaceFileDurably(const std::filesystem::path& target, std::string_view text, FileStamp& stamp,
                       UniqueFd* keep = nullptr);
// Temporary files that a writer killed halfway left beside target. Call with the lock held.
void RemoveLeftoverTemps(const std::filesystem::path& target);
// Saves text as target.broken-YYYYMMDD-HHMMSS (with a number added when that exists), flushed.
int KeepBrokenCopy(const std::filesystem::path& target, std::string_view text,
                   std::filesystem::path* copy = nullptr);

} // namespace corvale
