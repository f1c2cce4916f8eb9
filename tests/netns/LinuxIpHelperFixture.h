// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "netns/NetnsFixture.h"
#include "netns/TestSockets.h"
#include "platform/LinuxIpHelper.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>

namespace corvale::test {

// Host-order comparison, written out here independently of the code under test: IPv6 addresses as
// their bytes, ports in host order, then the scope ids and the state.
std::tuple<uint32_t, uint16_t, uint32_t, uint16_t, uint32_t> HostKey(const MibTcpRow& r);
std::tuple<uint32_t, uint16_t> HostKey(const MibUdpRow& r);
std::tuple<std::array<uint8_t, 16>, uint16_t, std::array<uint8_t, 16>, uint16_t, uint32_t, uint32_t, uint32_t>
HostKey(const MibTcp6Row& r);
std::tuple<std::array<uint8_t, 16>, uint16_t, uint32_t> HostKey(const MibUdp6Row& r);

std::string Text(const MibTcpRow& r);
std::string Text(const MibUdpRow& r);
std::string Text(const MibTcp6Row& r);
std::string Text(const MibUdp6Row& r);

template <class Table> Table Sorted(Table table)
{
    std::sort(table.begin(), table.end(),
              [](const auto& a, const auto& b) { return HostKey(a) < HostKey(b); });
    return table;
}

template <class Table> bool IsSorted(const Table& table)
{
    return std::is_sorted(table.begin(), table.end(),
                          [](const auto& a, const auto& b) { return HostKey(a) < HostKey(b); });
}

template <class Table> std::string Text(const Table& table)
{
    std::string text;
    for (const auto& row : table)
        text += "  " + Text(row) + "\n";
    return text;
}

template <class Table> bool SameRows(const Table& a, const Table& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return HostKey(x) == HostKey(y); });
}

template <class Table, class Row> bool HasRow(const Table& table, const Row& row)
{
    return std::any_of(table.begin(), table.end(), [&](const auto& r) { return HostKey(r) == HostKey(row); });
}

// A row with the port as local or remote port.
template <class Table> bool HasPort(const Table& table, uint16_t port)
{
    return std::any_of(table.begin(), table.end(), [&](const auto& r) {
        return r.dwLocalPort == Port(port) || r.dwRemotePort == Port(port);
    });
}

// The table reads and closes of LinuxIpHelper, made inside a namespace of the test's own.
class LinuxIpHelperNetns : public testing::Test
{
protected:
    void SetUp() override;

    void Inside(const std::function<void()>& fn) { ASSERT_TRUE(m_ns->RunInside(fn)); }

    int ReadTcp(MibTcpTable& table, bool sorted = true);
    int ReadUdp(MibUdpTable& table, bool sorted = true);
    int ReadTcp(MibTcpTable& table, MibTcp6Table& table6, bool sorted = true);
    int ReadUdp(MibUdpTable& table, MibUdp6Table& table6, bool sorted = true);
    int Close(const MibTcpRow& row);
    int Close(const MibTcp6Row& row);

    // A connected pair made inside the namespace: client connects to the listener's address, from
    // localAddr when one is given.
    struct Pair
    {
        Fd client;
        Fd server;
    };
    Pair Connect(const Fd& listener, const std::string& addr, uint16_t port,
                 const std::string& localAddr = "");

    Fd Listen(const std::string& addr, uint16_t port, bool v6only = false);

    // Runs `ip ARGS...` on the namespace; false when it failed.
    bool Ip(std::vector<std::string> args);

    std::unique_ptr<NetnsFixture> m_ns; // destroyed last, after every socket the test holds
    LinuxIpHelper m_helper;
};

} // namespace corvale::test
