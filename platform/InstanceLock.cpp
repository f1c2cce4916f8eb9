// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvale {

namespace {

const char* RuntimeDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime == '/' ? runtime : nullptr;
}

} // namespace

// A directory under /tmp that anyone could have made first: use it only when it is ours and closed
// to others, so that nobody can plant or replace the lock file.
int InstanceLock::CheckPrivateDirectory(const std::filesystem::path& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat st = {};
    if (::lstat(dir.c_str(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return EPERM;
    return 0;
}

InstanceLock::~InstanceLock()
{
    Release();
}

std::filesystem::path InstanceLock::LockDirectory()
{
    if (const char* runtime = RuntimeDirectory())
        return runtime;
    return std::filesystem::path("/tmp") / ("corvale-" + std::to_string(::getuid()));
}

int InstanceLock::Acquire(const std::string& name)
{
    Release();
    const std::filesystem::path dir = LockDirectory();
    if (RuntimeDirectory() == nullptr) {
        if (int err = CheckPrivateDirectory(dir); err != 0)
            return err;
    }
    m_path = dir / name;
    const int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    // Non-blocking: a shared lock waits only for an exclusive holder, and there is none to wait for.
    int rc;
    do {
        rc = ::flock(fd, LOCK_SH | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    m_fd = fd;
    return 0;
}

void InstanceLock::Release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace corvale
