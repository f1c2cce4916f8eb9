// SPDX-License-Identifier: GPL-3.0-or-later
// The tool tests' own network: the test program's main thread enters a namespace before any test
// runs, so that the panes' sockets, look-ups and workers (threads made from it) all live there.
#include "ToolTestSupport.h"
#include "netns/NetnsFixture.h"

#include <gtest/gtest.h>
#include <memory>

namespace corvale::test {

namespace {

std::string g_skipReason = "the tool network was not set up";

class ToolNetworkEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (const std::string reason = NetnsFixture::SkipReason(); !reason.empty()) {
            g_skipReason = reason;
            return;
        }
        m_netns = std::make_unique<NetnsFixture>();
        if (!m_netns->Ok()) {
            g_skipReason = m_netns->Error();
            return;
        }
        // The silent host's frames go out to a link address that nobody has: no answer, no error.
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{"ip", "link", "add", "silent0", "type", "veth", "peer", "name",
                                       "silent1"},
              {"ip", "addr", "add", "203.0.113.2/24", "dev", "silent0"},
              {"ip", "link", "set", "silent0", "up"},
              {"ip", "link", "set", "silent1", "up"},
              {"ip", "neigh", "add", kSilentHost, "lladdr", "02:00:00:00:00:01", "dev", "silent0", "nud",
               "permanent"}}) {
            int status = -1;
            m_netns->Exec(argv, &status);
            if (status != 0) {
                g_skipReason = "cannot set up the silent link in " + m_netns->Name();
                return;
            }
        }
        if (m_netns->EnterWithThisThread() != 0) {
            g_skipReason = "cannot enter " + m_netns->Name();
            return;
        }
        g_skipReason.clear();
    }
    void TearDown() override { m_netns.reset(); }

private:
    std::unique_ptr<NetnsFixture> m_netns;
};

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ToolNetworkEnvironment);

} // namespace

const std::string& ToolNetworkSkipReason()
{
    return g_skipReason;
}

} // namespace corvale::test
