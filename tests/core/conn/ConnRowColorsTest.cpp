// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConnModelFixture.h"

namespace corvale::test {
namespace {

// Checks the text and background colours the model gives a list item for each mix of protocol and
// highlight flags. The table spells out all 16 combinations, two protocols times three flags, each
// with the pair of colours expected. The single test turns each table row into a ConnItem and asks
// the fixture's model for its colours. New and removed change only the background and keep the
// protocol's text colour, while monitored replaces both.
struct RowColorCase
{
    const char* name;
    bool udp, isNew, closed, monitored;
    ItemColors expected;
};

// Every mix of the three highlights on TCP and UDP items: new wins over removed, removed over
// monitored, monitored over the protocol's own colours.
const RowColorCase kRowColorCases[] = {
    {"TcpNewRemovedMonitored", false, true, true, true, {kTcpText, kNewBack}},
    {"TcpNewRemoved", false, true, true, false, {kTcpText, kNewBack}},
    {"TcpNewMonitored", false, true, false, true, {kTcpText, kNewBack}},
    {"TcpNew", false, true, false, false, {kTcpText, kNewBack}},
    {"TcpRemovedMonitored", false, false, true, true, {kTcpText, kRemovedBack}},
    {"TcpRemoved", false, false, true, false, {kTcpText, kRemovedBack}},
    {"TcpMonitored", false, false, false, true, {kSpyText, kSpyBack}},
    {"TcpPlain", false, false, false, false, {kTcpText, kTcpBack}},
    {"UdpNewRemovedMonitored", true, true, true, true, {kUdpText, kNewBack}},
    {"UdpNewRemoved", true, true, true, false, {kUdpText, kNewBack}},
    {"UdpNewMonitored", true, true, false, true, {kUdpText, kNewBack}},
    {"UdpNew", true, true, false, false, {kUdpText, kNewBack}},
    {"UdpRemovedMonitored", true, false, true, true, {kUdpText, kRemovedBack}},
    {"UdpRemoved", true, false, true, false, {kUdpText, kRemovedBack}},
    {"UdpMonitored", true, false, false, true, {kSpyText, kSpyBack}},
    {"UdpPlain", true, false, false, false, {kUdpText, kUdpBack}},
};

TEST_F(ConnModelTest, RowColorsFollowNewRemovedMonitoredPriority)
{
    for (const RowColorCase& c : kRowColorCases) {
        ConnItem item;
        // The protocol reaches the model only through the key, so the two keys differ in kind.
        // Without this choice the UDP rows of the table would be tested as TCP.
        item.key = c.udp ? KeyOf(Udp(53)) : KeyOf(Tcp(MIB_TCP_STATE_ESTAB, 40000));
        item.isNew = c.isNew;
        item.closed = c.closed;
        item.monitored = c.monitored;
        item.visible = true;
        // EXPECT lets the loop go on after a mismatch, and the name tells which combination
        // failed.
        EXPECT_EQ(model.RowColors(item), c.expected) << c.name;
    }
}

} // namespace
} // namespace corvale::test
