// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnModel.h"
#include "fakes/RecordingRowSink.h"
#include "netns/LinuxIpHelperFixture.h"
#include "netns/SsRowTexts.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvale::test {

// The connections model over the real tables of the test's namespace, which a veth pair joins to a
// peer namespace: "v0" here, "v1" there, each end with an IPv4, a global IPv6 and a link-local IPv6
// address, all usable at once. A second veth pair, "w0" here, gives the same link-local address another
// interface.
class ConnNetns : public LinuxIpHelperNetns
{
protected:
    static constexpr const char* kHere4 = "10.47.0.1";
    static constexpr const char* kPeer4 = "10.47.0.2";
    // Two runs of zero groups, the first of them the one to compress.
    static constexpr const char* kHere6 = "2001:db8::1:0:0:1";
    static constexpr const char* kPeer6 = "2001:db8::1:0:0:2";
    static constexpr const char* kHereLink = "fe80::1";
    static constexpr const char* kPeerLink = "fe80::2";
    static constexpr const char* kHereIf = "v0";
    static constexpr const char* kPeerIf = "v1";
    static constexpr const char* kSecondIf = "w0";
    static constexpr const char* kSecondPeerIf = "w1";

    void SetUp() override;

    void InPeer(const std::function<void()>& fn) { ASSERT_TRUE(m_peer->RunInside(fn)); }
    Fd ListenInPeer(const std::string& addr, uint16_t port, bool v6only = false);
    // A pair whose client the peer makes, connecting to a listener of either namespace.
    Pair ConnectFromPeer(const Fd& listener, const std::string& addr, uint16_t port);
    // Reads the tables until both rows are there (states the kernel reaches a moment later).
    void WaitForRows(const MibTcp6Row& a, const MibTcp6Row& b);

    // The model's refresh, run inside the namespace as the window's would be.
    void Refresh();
    // The list rows' texts as the window shows them: a text the model set on a row, else the column
    // text of the row's key, made inside the namespace (whose interfaces name the scoped rows).
    std::vector<RowTexts> ListTexts() const;
    // ss's sockets of the namespace as a first refresh lists them: TCP before UDP, each protocol's
    // IPv4 rows (IPv4-mapped ones included) before its IPv6 rows, each family sorted, one row for
    // sockets alike (bound with SO_REUSEPORT). ok is false when ss could not be read.
    std::vector<RowTexts> SsListTexts(bool& ok) const;

    // Sockets of every kind, both families, in both namespaces; ports shared where a key that lost
    // its family would stand for another row. The named ones change in tests.
    struct Mixed
    {
        static constexpr uint16_t kShared = 47001; // an IPv4 and a v6-only listener
        static constexpr uint16_t kLoop = 47002;   // loopback listeners of both families
        static constexpr uint16_t kDual = 47003;   // a dual-stack listener, mapped and pure IPv6 peers
        static constexpr uint16_t kToPeer = 47004; // the peer's dual-stack listener
        static constexpr uint16_t kHalf = 47005;   // a half-closed IPv6 connection
        static constexpr uint16_t kLink = 47006;   // one link-local address on two interfaces
        static constexpr uint16_t kReuse = 47007;  // listeners alike, of both families
        static constexpr uint16_t kUdpShared = 47101;
        static constexpr uint16_t kUdpLoop = 47102;
        static constexpr uint16_t kUdpDual = 47103;
        static constexpr uint16_t kUdpGlobal = 47104;
        static constexpr uint16_t kUdpConnected = 47105;
        static constexpr uint16_t kUdpReuse = 47107;

        Fd listen4;     // 0.0.0.0 on kShared
        Fd listen6Only; // [::] v6-only on kShared
        Pair loop6;     // [::1] on kLoop
        Fd udp4;        // 0.0.0.0 on kUdpShared
        std::vector<Fd> held;
    };
    void MakeMixed(Mixed& mixed);

    std::unique_ptr<NetnsFixture> m_peer; // outlives every socket of the derived tests
    RecordingRowSink m_rows;
    RecordingErrorSink m_errors;
    RecordingAlertSink m_alerts;
    ConnModel m_model{m_helper, m_rows, m_errors, m_alerts};
};

} // namespace corvale::test
