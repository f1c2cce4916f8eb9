// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ConnModelProbe.h"
#include "core/conn/ConnModel.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingRowSink.h"

#include <algorithm>
#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace corvale::test {

// Distinct colours, so that every recorded colour names its source.
constexpr COLORREF kTcpText = 0x11, kTcpBack = 0x12, kUdpText = 0x21, kUdpBack = 0x22;
constexpr COLORREF kSpyText = 0x31, kSpyBack = 0x32, kNewBack = 0x41, kRemovedBack = 0x51;

// Puts the first octet in the lowest byte, as the table rows hold addresses: Ip(10, 0, 0, 1) is
// 0x0100000A.
constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint32_t(a) | (uint32_t(b) << 8) | (uint32_t(c) << 16) | (uint32_t(d) << 24);
}
constexpr uint32_t Port(uint16_t hostPort)
{
    // Swaps the two bytes, so 80 (0x0050) becomes 0x5000. The inner cast cuts off what the left
    // shift pushes above bit 15; without it 8080 (0x1F90) would give 0x1F901F, not 0x901F.
    return uint32_t(uint16_t((hostPort >> 8) | (hostPort << 8)));
}

constexpr uint32_t kLocal = Ip(10, 0, 0, 1);
constexpr uint32_t kPeer = Ip(10, 0, 0, 2);

// The default remote end is port 80 at kPeer, so a row made without further arguments matches
// RemotePortRule(80, ...).
inline MibTcpRow Tcp(uint32_t state, uint16_t localPort, uint16_t remotePort = 80, uint32_t remote = kPeer)
{
    return {state, kLocal, Port(localPort), remote, Port(remotePort)};
}
inline MibTcpRow Listen(uint16_t localPort)
{
    return {MIB_TCP_STATE_LISTEN, kLocal, Port(localPort), 0, 0};
}
inline MibUdpRow Udp(uint16_t localPort)
{
    return {kLocal, Port(localPort)};
}

// The key that a table row becomes.
inline ConnKey KeyOf(const MibTcpRow& r)
{
    return {r.dwLocalAddr, r.dwLocalPort, r.dwRemoteAddr, r.dwRemotePort, r.dwState, 0};
}
inline ConnKey KeyOf(const MibUdpRow& r)
{
    // A UDP row has no remote end and no state, so the key takes zeros and a fixed 2 there. The
    // last field marks the protocol: 1 here, 0 for TCP.
    return {r.dwLocalAddr, r.dwLocalPort, 0, 0, 2, 1};
}

inline RowOp OpAdd(int i, const ConnKey& key, ItemColors c)
{
    return {RowOp::Add, i, key, c, 0, {}};
}
inline RowOp OpDelete(int i)
{
    return {RowOp::Delete, i, {}, {}, 0, {}};
}
inline RowOp OpColor(int i, ItemColors c)
{
    return {RowOp::Color, i, {}, c, 0, {}};
}
inline RowOp OpText(int i, int column, std::string t)
{
    return {RowOp::Text, i, {}, {}, column, std::move(t)};
}
inline RowOp OpUpdate(int i)
{
    return {RowOp::Update, i, {}, {}, 0, {}};
}
inline RowOp OpRedraw(bool on)
{
    // The redraw flag travels in the index field, 1 for on and 0 for off.
    return {RowOp::Redraw, on ? 1 : 0, {}, {}, 0, {}};
}
// The three calls that show an item as vanished.
inline std::vector<RowOp> OpsVanished(int i, COLORREF text)
{
    // The text colour stays that of the item's protocol; the background alone turns to the removed
    // colour.
    return {OpColor(i, {text, kRemovedBack}), OpText(i, ColStatus, "N/A"), OpUpdate(i)};
}

// Limited to TCP. The port is stored byte-swapped, the same form that the table rows and keys
// carry.
inline ConnRule RemotePortRule(uint16_t port, int32_t action)
{
    ConnRule rule;
    rule.protocol = RuleTcp;
    rule.useRemotePort = true;
    rule.remotePort = Port(port);
    rule.action = action;
    return rule;
}
// Without a third argument the rule covers both protocols, so LocalPortRule(53, ...) also hits a
// UDP row. Pass RuleTcp or RuleUdp to keep it to one.
inline ConnRule LocalPortRule(uint16_t port, int32_t action, int32_t protocol = RuleAny)
{
    ConnRule rule;
    rule.protocol = protocol;
    rule.useLocalPort = true;
    rule.localPort = Port(port);
    rule.action = action;
    return rule;
}

class ConnModelTest : public ::testing::Test
{
protected:
    ConnModelTest()
    {
        // Every colour differs from the defaults of the others, and the order is text then
        // background for TCP, UDP and monitored, then the two state backgrounds.
        model.Colors() = {kTcpText, kTcpBack, kUdpText, kUdpBack, kSpyText, kSpyBack, kNewBack, kRemovedBack};
    }

    // One full pass over both protocols. Leaving out the second argument means an empty UDP table,
    // so UDP items from an earlier read count as vanished.
    void Read(const MibTcpTable& tcp, const MibUdpTable& udp = {})
    {
        ip.SetTcp(tcp);
        ip.SetUdp(udp);
        model.Update();
    }
    void ReadTcp(const MibTcpTable& tcp)
    {
        // Refreshes the TCP block alone; UDP items are neither compared nor aged by this call.
        ip.SetTcp(tcp);
        model.RefreshTcp();
    }
    void ReadUdp(const MibUdpTable& udp)
    {
        ip.SetUdp(udp);
        model.RefreshUdp();
    }
    // Takes the calls recorded so far. Tests also call it and drop the result, so that what they
    // check next holds nothing from the setup.
    std::vector<RowOp> Ops() { return rows.TakeOps(); }
    // List rows as the window names them: the row and the key it was drawn with. Rows past the
    // list are left out, as no one can select them.
    std::vector<ConnRowRef> RowRefs(const std::vector<int>& list) const
    {
        std::vector<ConnRowRef> refs;
        for (const int row : list) {
            if (row >= 0 && row < int(rows.rows.size()))
                refs.push_back({row, rows.rows[size_t(row)].key});
        }
        return refs;
    }

    // The rows show exactly the visible items, in array order.
    void ExpectRowsAreVisibleItems() const
    {
        std::vector<ConnKey> visible;
        for (const ConnItem& item : model.Items()) {
            if (item.visible)
                visible.push_back(item.key);
        }
        // Has to be an ASSERT: the loop below indexes both lists by the same i.
        ASSERT_EQ(visible.size(), rows.rows.size());
        for (size_t i = 0; i < visible.size(); ++i) {
            EXPECT_EQ(visible[i].localPort, rows.rows[i].key.localPort) << "row " << i;
            EXPECT_EQ(visible[i].remotePort, rows.rows[i].key.remotePort) << "row " << i;
            EXPECT_EQ(visible[i].udp, rows.rows[i].key.udp) << "row " << i;
        }
    }
    void ExpectBlocksHold(size_t tcpItems, size_t udpItems) const
    {
        // Items are one array, TCP first and UDP from UdpOffset() on. Both sizes are checked
        // before the flag of each item is compared with its side of the offset.
        ASSERT_EQ(model.UdpOffset(), tcpItems);
        ASSERT_EQ(model.Items().size(), tcpItems + udpItems);
        for (size_t i = 0; i < model.Items().size(); ++i)
            EXPECT_EQ(model.Items()[i].key.udp, i < tcpItems ? 0 : 1) << "item " << i;
    }

    // The fakes stand before the model because members are built in this order and the model's
    // initializer uses them; it is also destroyed first.
    FakeIpHelper ip;
    RecordingRowSink rows;
    RecordingErrorSink errors;
    RecordingAlertSink alerts;
    ConnModel model{ip, rows, errors, alerts};
};

} // namespace corvale::test
