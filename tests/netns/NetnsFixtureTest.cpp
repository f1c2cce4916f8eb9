// SPDX-License-Identifier: GPL-3.0-or-later
#include "netns/NetnsFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale::test {
namespace {

// The namespace a path under /proc names, by inode.
ino_t NamespaceOf(const char* path)
{
    struct stat st
    {
    };
    return stat(path, &st) == 0 ? st.st_ino : 0;
}

bool Listed(const std::string& name)
{
    return access(("/run/netns/" + name).c_str(), F_OK) == 0;
}

// A namespace named like a fixture's of a process that has died; false when it could not be made.
bool MakeStale(std::string& name)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    name = "corvale-t" + std::to_string(child) + "-0";
    int status = -1;
    NetnsFixture::Run({"ip", "netns", "add", name}, &status);
    return status == 0;
}

class NetnsFixtureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::string why = NetnsFixture::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
    }
};

TEST_F(NetnsFixtureTest, NamespaceLivesExactlyAsLongAsTheFixture)
{
    std::string name;
    {
        NetnsFixture ns;
        ASSERT_TRUE(ns.Ok()) << ns.Error();
        name = ns.Name();
        EXPECT_TRUE(Listed(name));
        EXPECT_NE(NetnsFixture::Run({"ip", "netns", "list"}).find(name), std::string::npos);
        NetnsFixture other;
        ASSERT_TRUE(other.Ok()) << other.Error();
        EXPECT_NE(other.Name(), name);
    }
    EXPECT_FALSE(Listed(name));
}

TEST_F(NetnsFixtureTest, CodeRunsInsideAndLoopbackIsUp)
{
    NetnsFixture ns;
    ASSERT_TRUE(ns.Ok()) << ns.Error();
    const ino_t outside = NamespaceOf("/proc/self/ns/net");
    ino_t thread = 0;
    ASSERT_TRUE(ns.RunInside([&] { thread = NamespaceOf("/proc/thread-self/ns/net"); }));
    EXPECT_NE(thread, 0u);
    EXPECT_NE(thread, outside);
    EXPECT_EQ(NamespaceOf("/proc/thread-self/ns/net"), outside); // the caller stays where it was

    const ino_t expected = thread;
    EXPECT_EQ(ns.RunInChild([&] { return NamespaceOf("/proc/self/ns/net") == expected ? 7 : 1; }), 7);

    int status = -1;
    const std::string link = ns.Exec({"ip", "-o", "link", "show", "lo"}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(link.find("UP"), std::string::npos) << link;
    EXPECT_EQ(ns.Exec({"ip", "-o", "link", "show"}).find("eth"), std::string::npos);
}

TEST_F(NetnsFixtureTest, NamespacesOfDeadTestProcessesAreSweptAway)
{
    // Parallel test processes sweep too and may take it away while ip is still making it.
    std::string stale;
    bool made = false;
    for (int attempt = 0; attempt < 5 && !made; ++attempt)
        made = MakeStale(stale);
    ASSERT_TRUE(made);
    int status = -1;
    const std::string live = "corvale-t" + std::to_string(getpid()) + "-999";
    NetnsFixture::Run({"ip", "netns", "add", live}, &status);
    ASSERT_EQ(status, 0);

    {
        NetnsFixture ns;
        EXPECT_TRUE(ns.Ok()) << ns.Error();
    }
    EXPECT_FALSE(Listed(stale));
    EXPECT_TRUE(Listed(live)); // its process is still running: not ours to remove
    NetnsFixture::Run({"ip", "netns", "delete", live});
}

} // namespace
} // namespace corvale::test
