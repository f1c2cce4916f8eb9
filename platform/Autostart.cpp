// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Autostart.h"

#include "platform/AtomicFile.h"
#include "platform/HiveFile.h"
#include "platform/XdgDirs.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace corvale {

namespace {

// What the kernel appends to the link of a program whose file has been replaced (an upgrade).
constexpr std::string_view kDeletedSuffix = " (deleted)";

} // namespace

std::filesystem::path AutostartDirectory()
{
    return ConfigHome() / "autostart";
}

int WriteAutostartEntry(const std::string& fileName, std::string_view text)
{
    const std::filesystem::path dir = AutostartDirectory();
    if (const int rc = MakeDirectories(dir); rc != 0)
        return rc;
    AtomicWriteOptions options;
    // Desktop entries are read by the session's own programs, and are no secret.
    options.newFileMode = 0644;
    options.newFileTakesDirectoryOwner = true;
    return WriteFileAtomically(dir / fileName, text, options);
}

int RemoveAutostartEntry(const std::string& fileName)
{
    const std::filesystem::path file = AutostartDirectory() / fileName;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

std::string ProgramPath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || size_t(n) >= sizeof buffer)
        return {};
    std::string path(buffer, size_t(n));
    // The replaced program's new file is what the next log-on should start.
    struct stat st;
    if (path.ends_with(kDeletedSuffix) && ::stat(path.c_str(), &st) != 0)
        path.resize(path.size() - kDeletedSuffix.size());
    return path;
}

} // namespace corvale
