// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceLock.h"

#include "platform/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvale {
namespace {

class InstanceLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copied into a string before setenv runs, because changing the variable can invalidate
        // the pointer getenv returned.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_hadRuntime = old != nullptr;
        if (m_hadRuntime)
            m_oldRuntime = old;
        ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Whether another open file description could take the lock exclusively right now.
    static bool ExclusiveFree(const std::filesystem::path& file)
    {
        // flock locks belong to the open file description, so this separate open conflicts even
        // with locks held by the same process.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return true;
        // LOCK_NB makes a held lock fail at once instead of blocking the test. Closing the
        // descriptor drops the lock if the probe got it.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }

    test::TempDir dir;

private:
    bool m_hadRuntime = false;
    std::string m_oldRuntime;
};

TEST_F(InstanceLockTest, TwoInstancesHoldTheNamedLockSideBySide)
{
    InstanceLock first;
    InstanceLock second;
    ASSERT_EQ(first.Acquire(), 0);
    ASSERT_EQ(second.Acquire(), 0);
    EXPECT_EQ(first.Path(), dir.Path() / "Corvale_mutex");
    EXPECT_TRUE(first.Held());
    EXPECT_TRUE(second.Held());
    // Held, but shared: an exclusive taker is refused until both let go.
    EXPECT_FALSE(ExclusiveFree(first.Path()));
    first.Release();
    EXPECT_FALSE(ExclusiveFree(first.Path()));
    second.Release();
    EXPECT_TRUE(ExclusiveFree(first.Path()));
    EXPECT_FALSE(second.Held());
}

TEST_F(InstanceLockTest, LockFileIsPrivateAndNotFollowedThroughASymlink)
{
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire(), 0);
    struct stat st = {};
    ASSERT_EQ(::stat(lock.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    lock.Release();

    const auto target = dir.Path() / "elsewhere";
    ASSERT_EQ(::symlink(target.c_str(), (dir.Path() / "planted").c_str()), 0);
    EXPECT_EQ(lock.Acquire("planted"), ELOOP);
    // The link's target does not exist, so an open that followed the link with O_CREAT would have
    // made it.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(InstanceLockTest, FallbackDirectoryMustBeOwnAndClosed)
{
    const auto fresh = dir.Path() / "fresh";
    // The first call creates the directory, and the second further down accepts the one that is
    // there.
    EXPECT_EQ(InstanceLock::CheckPrivateDirectory(fresh), 0);
    struct stat st = {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(InstanceLock::CheckPrivateDirectory(fresh), 0);

    const auto open = dir.Path() / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    // The mode given to mkdir is reduced by the umask, so the open permissions need a chmod.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    EXPECT_EQ(InstanceLock::CheckPrivateDirectory(open), EPERM);

    const auto link = dir.Path() / "link";
    ASSERT_EQ(::symlink(fresh.c_str(), link.c_str()), 0);
    // The link leads to the directory accepted above, so it is refused for being a link.
    EXPECT_EQ(InstanceLock::CheckPrivateDirectory(link), EPERM);
}

TEST_F(InstanceLockTest, WithoutRuntimeDirectoryTheLockLivesInTheUsersTmpDirectory)
{
    ::unsetenv("XDG_RUNTIME_DIR");
    // The user id in the name keeps users apart in the shared /tmp.
    EXPECT_EQ(InstanceLock::LockDirectory(),
              std::filesystem::path("/tmp") / ("corvale-" + std::to_string(::getuid())));
}

} // namespace
} // namespace corvale
