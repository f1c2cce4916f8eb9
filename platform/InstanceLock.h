// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace corvale {

// The named lock that marks a running instance. It is shared, never exclusive: any number of
// instances hold it side by side, so holding it only tells that one runs.
class InstanceLock
{
public:
    static constexpr const char* kDefaultName = "Corvale_mutex";

    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // $XDG_RUNTIME_DIR, else /tmp/corvale-<uid> (made private to the user).
    static std::filesystem::path LockDirectory();
    // Makes dir (mode 0700) when missing; 0 when it is a directory of this user that nobody else can
    // write, EPERM otherwise.
    static int CheckPrivateDirectory(const std::filesystem::path& dir);

    // Opens (creating) the lock file and takes the shared lock; 0 or an errno value.
    int Acquire(const std::string& name = kDefaultName);
    void Release();
    bool Held() const { return m_fd >= 0; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::filesystem::path m_path;
};

} // namespace corvale
