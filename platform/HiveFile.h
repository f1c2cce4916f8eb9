// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AtomicFile.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvale {

// File-level steps of the hive; each returns 0 or an errno value. Files and directories they make
// take the owner of the directory they are made in (see AtomicWriteOptions).

int StatFile(const std::filesystem::path& file, FileStamp& stamp);
// The whole file, as ReadRegularFile reads it; a missing file reads as empty with stamp.exists false.
int ReadWholeFile(const std::filesystem::path& file, std::string& text, FileStamp& stamp,
                  UniqueFd* keep = nullptr);
// Creates the directory and its missing parents, mode 0700.
int MakeDirectories(const std::filesystem::path& dir);

// An exclusive flock on a lock file, held until destruction. The lock file is never removed:
// removing it would let a later process lock a different inode than a waiting one.
class FileLock
{
public:
    // Waits at most wait for the lock: EWOULDBLOCK when another process still holds it then. The lock
    // file must be a regular file of its own; a link planted in its place is not followed (ELOOP).
    int Acquire(const std::filesystem::path& lockFile, std::chrono::milliseconds wait);

private:
    UniqueFd m_fd; // closing it releases the lock
};

// WriteFileAtomically for the hive: a new hive is private (0600). Call with the lock held.
int ReplaceFileDurably(const std::filesystem::path& target, std::string_view text, FileStamp& stamp,
                       UniqueFd* keep = nullptr);
// Temporary files that a writer killed halfway left beside target. Call with the lock held.
void RemoveLeftoverTemps(const std::filesystem::path& target);
// Saves text as target.broken-YYYYMMDD-HHMMSS (with a number added when that exists), flushed.
int KeepBrokenCopy(const std::filesystem::path& target, std::string_view text,
                   std::filesystem::path* copy = nullptr);

} // namespace corvale
