// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IpHelper.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvale::test {

// Plays scripted tables and records the calls made to it. A queued read is consumed by one call;
// with nothing queued the current table is answered again.
class FakeIpHelper : public IpHelper
{
public:
    // One scripted answer: the table is handed out only when the result is 0.
    struct TcpRead
    {
        int result = 0;
        MibTcpTable table;
    };
    struct UdpRead
    {
        int result = 0;
        MibUdpTable table;
    };

    // Replaces the current answer but leaves the queue alone, so reads already queued are still
    // answered first.
    void SetTcp(MibTcpTable table, int result = 0)
    {
        std::lock_guard lock(m_mutex);
        m_tcp = {result, std::move(table)};
    }
    void SetUdp(MibUdpTable table, int result = 0)
    {
        std::lock_guard lock(m_mutex);
        m_udp = {result, std::move(table)};
    }
    // A queued read becomes the current answer when it is consumed. After SetTcp(A), QueueTcp(B)
    // and QueueTcp(C), the reads give B, C, C and so on, and A is not seen.
    void QueueTcp(MibTcpTable table, int result = 0)
    {
        std::lock_guard lock(m_mutex);
        m_tcpQueue.push_back({result, std::move(table)});
    }
    void QueueUdp(MibUdpTable table, int result = 0)
    {
        std::lock_guard lock(m_mutex);
        m_udpQueue.push_back({result, std::move(table)});
    }
    // The IPv6 tables that GetTcpTables and GetUdpTables answer beside the IPv4 read, which they
    // take from the IPv4 table or queue as GetTcpTable and GetUdpTable do (and count as such).
    void SetTcp6(MibTcp6Table table)
    {
        std::lock_guard lock(m_mutex);
        m_tcp6 = std::move(table);
    }
    void SetUdp6(MibUdp6Table table)
    {
        std::lock_guard lock(m_mutex);
        m_udp6 = std::move(table);
    }
    // The reads with inodes answer these tables (a queued one consumed by one call, as above); the
    // reads without them go on answering the tables set above.
    struct TcpExRead
    {
        int result = 0;
        MibTcpTableEx table;
        MibTcp6TableEx table6;
    };
    // One result covers both families, so a scripted failure empties the IPv4 and the IPv6 table
    // together.
    void SetTcpEx(MibTcpTableEx table, MibTcp6TableEx table6 = {}, int result = 0)
    {
        std::lock_guard lock(m_mutex);
        m_tcpEx = {result, std::move(table), std::move(table6)};
    }
    void QueueTcpEx(MibTcpTableEx table, MibTcp6TableEx table6 = {}, int result = 0)
    {
        std::lock_guard lock(m_mutex);
        m_tcpExQueue.push_back({result, std::move(table), std::move(table6)});
    }
    // There is no queue for this read: the same pair of tables is answered until the next call of
    // SetUdpEx.
    void SetUdpEx(MibUdpTableEx table, MibUdp6TableEx table6 = {}, int result = 0)
    {
        std::lock_guard lock(m_mutex);
        m_udpEx = std::move(table);
        m_udp6Ex = std::move(table6);
        m_udpExResult = result;
    }
    // The owners that the owner sources answer: the process of an inode, the name of a uid (the
    // uid as a number for one not named, as the system's source does).
    void SetOwner(uint64_t inode, int pid, std::string program)
    {
        std::lock_guard lock(m_mutex);
        m_owners[inode] = {pid, std::move(program)};
    }
    void SetUserName(uint32_t uid, std::string name)
    {
        std::lock_guard lock(m_mutex);
        m_users[uid] = std::move(name);
    }
    // The source keeps a reference to this fake, so the fake must outlive it. Sources share the
    // scripted owners, but each keeps its own findings from its last Update.
    std::unique_ptr<SocketOwnerSource> NewOwnerSource() override
    {
        std::lock_guard lock(m_mutex);
        ++ownerSources;
        return std::make_unique<OwnerSource>(*this);
    }

    // Answers SetTcp6Entry as well as SetTcpEntry, the latter only while onSetTcpEntry is empty.
    void SetSetTcpEntryResult(int result) { m_setResult = result; }
    // Changes only what ReadsMayBlock reports; it is HoldReads that makes a read wait.
    void SetReadsMayBlock(bool on) { m_bReadsMayBlock = on; }
    bool ReadsMayBlock() const override { return m_bReadsMayBlock; }

    // While held, every table read waits at its start until Release.
    void HoldReads()
    {
        // The hold reaches the calls that create a Gate, and GetTcpTables and GetUdpTables through
        // them. The statistics and configuration calls do not pass the gate and answer at once.
        std::lock_guard lock(m_gateMutex);
        m_bHeld = true;
    }
    void Release()
    {
        std::lock_guard lock(m_gateMutex);
        m_bHeld = false;
        // Wakes all held reads together. A held read waits without a time limit, so call this
        // before joining its thread or destroying the fake.
        m_gate.notify_all();
    }
    // Waits until a read is waiting at the gate; false when none came within the time.
    bool WaitForHeldRead(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_gateMutex);
        // Returns at once if a read is already waiting. A read that finds the gate open raises and
        // lowers m_nWaiting under a single lock, so it cannot be mistaken for a held one.
        return m_gate.wait_for(lock, timeout, [&] { return m_nWaiting > 0; });
    }
    // Reads that have come back from the gate (or never met it).
    int FinishedReads()
    {
        std::lock_guard lock(m_gateMutex);
        return m_nFinished;
    }

    // The threads that read a table, one entry per read.
    std::vector<std::thread::id> ReadThreads()
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so a test can look through it while other threads go
        // on reading.
        return m_readThreads;
    }

    int GetTcpTable(MibTcpTable& table, bool sorted) override
    {
        // Must come before the lock on m_mutex. A held read then waits without that mutex, so a
        // test can still call SetTcp or QueueTcp, and the read answers with what is scripted once
        // it is released. In the other order those calls would block until Release.
        Gate gate(*this);
        std::lock_guard lock(m_mutex);
        m_readThreads.push_back(std::this_thread::get_id());
        ++tcpReads;
        // Only noted: the rows come out in their scripted order whether or not sorting was asked
        // for.
        lastSorted = sorted;
        if (!m_tcpQueue.empty()) {
            // Moved into the current answer rather than handed out directly, so that the last
            // queued read is repeated once the queue is empty.
            m_tcp = std::move(m_tcpQueue.front());
            m_tcpQueue.pop_front();
        }
        // On a failure the caller's table keeps what it held; GetTcpTables is the one that empties
        // it.
        if (m_tcp.result == 0)
            table = m_tcp.table;
        return m_tcp.result;
    }
    int GetUdpTable(MibUdpTable& table, bool sorted) override
    {
        Gate gate(*this);
        std::lock_guard lock(m_mutex);
        m_readThreads.push_back(std::this_thread::get_id());
        ++udpReads;
        lastSorted = sorted;
        // The UDP queue runs apart from the TCP one, so a test can script a change in one protocol
        // and leave the other steady.
        if (!m_udpQueue.empty()) {
            m_udp = std::move(m_udpQueue.front());
            m_udpQueue.pop_front();
        }
        if (m_udp.result == 0)
            table = m_udp.table;
        return m_udp.result;
    }
    int SetTcpEntry(const MibTcpRow& row) override
    {
        if (onSetTcpEntry) {
            // Called without m_mutex, which is not recursive, so the handler may itself script new
            // tables or read from the fake. The row is recorded only after the handler returns, so
            // the handler does not yet find its own call in setTcpEntryCalls.
            const int rc = onSetTcpEntry(row);
            std::lock_guard lock(m_mutex);
            setTcpEntryCalls.push_back(row);
            return rc;
        }
        std::lock_guard lock(m_mutex);
        setTcpEntryCalls.push_back(row);
        return m_setResult;
    }
    // When set, answers SetTcpEntry in place of the scripted result (outside the fake's lock).
    std::function<int(const MibTcpRow&)> onSetTcpEntry;

    int GetTcpTables(MibTcpTable& table, MibTcp6Table& table6, bool sorted) override
    {
        // Takes and releases m_mutex itself, so the lock below must not be moved above it. Between
        // the two, another thread may call SetTcp6, and its table is then the one answered.
        const int result = GetTcpTable(table, sorted);
        std::lock_guard lock(m_mutex);
        if (result != 0)
            table.clear();
        // A failed read leaves both families empty, so rows from an earlier read cannot linger in
        // the caller's tables.
        table6 = result == 0 ? m_tcp6 : MibTcp6Table();
        return result;
    }
    int GetUdpTables(MibUdpTable& table, MibUdp6Table& table6, bool sorted) override
    {
        const int result = GetUdpTable(table, sorted);
        std::lock_guard lock(m_mutex);
        if (result != 0)
            table.clear();
        table6 = result == 0 ? m_udp6 : MibUdp6Table();
        return result;
    }
    int GetTcpTablesEx(MibTcpTableEx& table, MibTcp6TableEx& table6, bool sorted, uint32_t flags) override
    {
        Gate gate(*this);
        std::lock_guard lock(m_mutex);
        m_readThreads.push_back(std::this_thread::get_id());
        ++tcpExReads;
        lastSorted = sorted;
        // Noted as passed, so a test can check whether the caller asked for the traffic counts.
        lastExFlags = flags;
        if (!m_tcpExQueue.empty()) {
            m_tcpEx = std::move(m_tcpExQueue.front());
            m_tcpExQueue.pop_front();
        }
        // Assigned on failure too, so both tables come back empty when the result is not 0.
        table = m_tcpEx.result == 0 ? m_tcpEx.table : MibTcpTableEx();
        table6 = m_tcpEx.result == 0 ? m_tcpEx.table6 : MibTcp6TableEx();
        // Without kReadTraffic the kernel is not asked for the counts.
        if ((flags & kReadTraffic) == 0) {
            // The cast to the base resets only the traffic fields and keeps the rest of the row.
            // It works on the caller's copy: m_tcpEx still has the counts, and a later read with
            // kReadTraffic gets them.
            for (auto& row : table)
                static_cast<TcpTrafficFields&>(row) = {};
            for (auto& row : table6)
                static_cast<TcpTrafficFields&>(row) = {};
        }
        return m_tcpEx.result;
    }
    int GetUdpTablesEx(MibUdpTableEx& table, MibUdp6TableEx& table6, bool sorted) override
    {
        Gate gate(*this);
        std::lock_guard lock(m_mutex);
        m_readThreads.push_back(std::this_thread::get_id());
        ++udpExReads;
        lastSorted = sorted;
        // The result decides for both families at once; the tables are copied, so later reads get
        // them again.
        table = m_udpExResult == 0 ? m_udpEx : MibUdpTableEx();
        table6 = m_udpExResult == 0 ? m_udp6Ex : MibUdp6TableEx();
        return m_udpExResult;
    }

    int SetTcp6Entry(const MibTcp6Row& row) override
    {
        // Unlike SetTcpEntry it asks no handler: the row is recorded and the scripted result
        // returned.
        std::lock_guard lock(m_mutex);
        setTcp6EntryCalls.push_back(row);
        return m_setResult;
    }

    // The counters and configuration tables, each a scripted answer: the value copied out on a
    // result of 0, the caller's value emptied otherwise.
    template <class T> struct Canned
    {
        int result = 0;
        T value{};
        // Counts failed calls too, since it goes up before the result is looked at.
        int calls = 0;
    };
    Canned<MibTcpStats> tcpStats;
    Canned<MibUdpStats> udpStats;
    Canned<MibIpStats> ipStats;
    Canned<MibIcmp> icmpStats;
    Canned<MibIfTable> ifTable;
    Canned<MibIpAddrTable> ipAddrTable;
    Canned<MibIpAddr6Table> ipAddr6Table;
    Canned<MibIpForwardTable> forwardTable;
    Canned<MibIpForward6Table> forward6Table;
    Canned<MibIpNetTable> netTable;
    Canned<MibIpNet6Table> net6Table;
    Canned<IpAdapterInfoList> adapters;
    Canned<FixedInfo> networkParams;

    int GetTcpStatistics(MibTcpStats& stats) override { return Answer(tcpStats, stats); }
    int GetUdpStatistics(MibUdpStats& stats) override { return Answer(udpStats, stats); }
    int GetIpStatistics(MibIpStats& stats) override { return Answer(ipStats, stats); }
    int GetIcmpStatistics(MibIcmp& stats) override { return Answer(icmpStats, stats); }
    // The sort flag is dropped here and in the calls like it: rows keep their scripted order, and
    // lastSorted tells only of the TCP and UDP connection reads.
    int GetIfTable(MibIfTable& table, bool) override { return Answer(ifTable, table); }
    int GetIpAddrTable(MibIpAddrTable& table, bool) override { return Answer(ipAddrTable, table); }
    int GetIpAddr6Table(MibIpAddr6Table& table, bool) override { return Answer(ipAddr6Table, table); }
    int GetIpForwardTable(MibIpForwardTable& table, bool) override { return Answer(forwardTable, table); }
    int GetIpForward6Table(MibIpForward6Table& table, bool) override { return Answer(forward6Table, table); }
    int GetIpNetTable(MibIpNetTable& table, bool) override { return Answer(netTable, table); }
    int GetIpNet6Table(MibIpNet6Table& table, bool) override { return Answer(net6Table, table); }
    int GetAdaptersInfo(IpAdapterInfoList& list) override { return Answer(adapters, list); }
    int GetNetworkParams(FixedInfo& info) override { return Answer(networkParams, info); }

    // A change: every call's argument recorded in order, answered by onCall when set (outside the
    // fake's lock), otherwise by the scripted result.
    template <class Arg> struct Change
    {
        // Returned only while onCall is empty; with a handler set, the handler's return value is
        // the answer.
        int result = 0;
        std::vector<Arg> calls;
        std::function<int(const Arg&)> onCall;
    };
    struct BestInterface6Call
    {
        // Holds its own copy of the address, so the record stays valid after the caller's array is
        // gone.
        std::array<uint8_t, 16> dest{};
        uint32_t scopeId = 0;
    };
    struct SendArpCall
    {
        uint32_t destIp = 0;
        uint32_t srcIp = 0;
        // The length as the caller passed it in, taken before SendARP overwrites the variable with
        // the length of the address.
        uint32_t bufferLength = 0;
    };
    // The route look-ups answer the canned index; their destinations are recorded.
    Canned<uint32_t> bestInterface;
    Canned<uint32_t> bestInterface6;
    std::vector<uint32_t> bestInterfaceCalls;
    std::vector<BestInterface6Call> bestInterface6Calls;
    Change<MibIpForwardRow> setIpForwardEntry;
    Change<MibIpForwardRow> deleteIpForwardEntry;
    Change<MibIpForward6Row> setIpForward6Entry;
    Change<MibIpForward6Row> deleteIpForward6Entry;
    Change<MibIpNetRow> setIpNetEntry;
    Change<MibIpNetRow> deleteIpNetEntry;
    Change<MibIpNet6Row> setIpNet6Entry;
    Change<MibIpNet6Row> deleteIpNet6Entry;
    // SendARP answers the canned hardware address (ENOBUFS when the caller's buffer is smaller).
    Canned<std::vector<uint8_t>> sendArp;
    std::vector<SendArpCall> sendArpCalls;
    Canned<IpInterfaceInfo> interfaceInfo;
    Change<IpAdapterIndexMap> ipReleaseAddress;
    Change<IpAdapterIndexMap> ipRenewAddress;

    int GetBestInterface(uint32_t dest, uint32_t& index) override
    {
        {
            // This lock ends with its block because Answer locks the same mutex, which one thread
            // must not lock twice.
            std::lock_guard lock(m_mutex);
            bestInterfaceCalls.push_back(dest);
        }
        return Answer(bestInterface, index);
    }
    int GetBestInterface6(const uint8_t (&dest)[16], uint32_t scopeId, uint32_t& index) override
    {
        {
            std::lock_guard lock(m_mutex);
            BestInterface6Call call;
            std::copy(std::begin(dest), std::end(dest), call.dest.begin());
            call.scopeId = scopeId;
            bestInterface6Calls.push_back(call);
        }
        return Answer(bestInterface6, index);
    }
    int SetIpForwardEntry(const MibIpForwardRow& row) override { return Record(setIpForwardEntry, row); }
    int DeleteIpForwardEntry(const MibIpForwardRow& row) override
    {
        return Record(deleteIpForwardEntry, row);
    }
    int SetIpForward6Entry(const MibIpForward6Row& row) override { return Record(setIpForward6Entry, row); }
    int DeleteIpForward6Entry(const MibIpForward6Row& row) override
    {
        return Record(deleteIpForward6Entry, row);
    }
    int SetIpNetEntry(const MibIpNetRow& row) override { return Record(setIpNetEntry, row); }
    int DeleteIpNetEntry(const MibIpNetRow& row) override { return Record(deleteIpNetEntry, row); }
    int SetIpNet6Entry(const MibIpNet6Row& row) override { return Record(setIpNet6Entry, row); }
    int DeleteIpNet6Entry(const MibIpNet6Row& row) override { return Record(deleteIpNet6Entry, row); }
    int SendARP(uint32_t destIp, uint32_t srcIp, uint8_t* macAddr, uint32_t& physAddrLen) override
    {
        std::lock_guard lock(m_mutex);
        sendArpCalls.push_back({destIp, srcIp, physAddrLen});
        ++sendArp.calls;
        // A scripted failure leaves both the caller's buffer and the length untouched.
        if (sendArp.result != 0)
            return sendArp.result;
        const auto length = static_cast<uint32_t>(sendArp.value.size());
        // With a canned address of 6 bytes and a buffer of 4, the length becomes 6, nothing is
        // copied and ENOBUFS is returned. A second call with 6 bytes of room gets the address, and
        // sendArpCalls then holds both lengths, 4 and 6.
        if (physAddrLen < length) {
            physAddrLen = length;
            return ENOBUFS;
        }
        std::copy(sendArp.value.begin(), sendArp.value.end(), macAddr);
        physAddrLen = length;
        return 0;
    }
    int GetInterfaceInfo(IpInterfaceInfo& interfaces) override { return Answer(interfaceInfo, interfaces); }
    int IpReleaseAddress(const IpAdapterIndexMap& adapter) override
    {
        return Record(ipReleaseAddress, adapter);
    }
    int IpRenewAddress(const IpAdapterIndexMap& adapter) override { return Record(ipRenewAddress, adapter); }

    // Raised after the gate, so a held read is not counted until Release lets it through. Reads
    // scripted to fail are counted.
    int tcpReads = 0;
    int udpReads = 0;
    int tcpExReads = 0;
    int udpExReads = 0;
    // The flags of the latest GetTcpTablesEx call only; earlier ones are overwritten.
    uint32_t lastExFlags = 0;
    int ownerSources = 0;
    int ownerUpdates = 0; // calls of the owner sources' Update, all sources together
    bool lastSorted = false;
    std::vector<MibTcpRow> setTcpEntryCalls;
    std::vector<MibTcp6Row> setTcp6EntryCalls;

private:
    // Answers from the fake's owners as they are at each Update, as the system's source does.
    class OwnerSource : public SocketOwnerSource
    {
    public:
        explicit OwnerSource(FakeIpHelper& ip) : m_ip(ip) {}
        int Update(std::span<const uint64_t> inodes) override
        {
            std::lock_guard lock(m_ip.m_mutex);
            ++m_ip.ownerUpdates;
            // Each Update starts afresh, so an inode left out of this call is no longer found even
            // if the call before had it.
            m_found.clear();
            for (uint64_t inode : inodes)
                if (const auto owner = m_ip.m_owners.find(inode); owner != m_ip.m_owners.end())
                    m_found[inode] = owner->second;
            // Succeeds even when some inodes have no owner; those are left out of m_found, and
            // Find answers null for them.
            return 0;
        }
        const SocketProcess* Find(uint64_t inode) const override
        {
            // Looks only in this source's findings, so an owner given to SetOwner after the last
            // Update stays unseen until the next one. The pointer returned is good until that
            // Update clears the map.
            const auto found = m_found.find(inode);
            return found == m_found.end() ? nullptr : &found->second;
        }
        const std::string& UserName(uint32_t uid) override
        {
            std::lock_guard lock(m_ip.m_mutex);
            const auto known = m_ip.m_users.find(uid);
            // Looks at the names as they are now, without waiting for an Update. An unnamed uid
            // 1000 gives "1000". The text lives in m_name, so the reference returned changes with
            // the next call; copy it before asking for another uid.
            m_name = known == m_ip.m_users.end() ? std::to_string(uid) : known->second;
            return m_name;
        }

    private:
        FakeIpHelper& m_ip;
        std::map<uint64_t, SocketProcess> m_found;
        std::string m_name;
    };

    // Shared by the calls that change something. The argument is recorded first, so a handler
    // already finds its own call in the list, unlike the handler of SetTcpEntry.
    template <class Arg> int Record(Change<Arg>& change, const Arg& arg)
    {
        std::function<int(const Arg&)> onCall;
        int result = 0;
        {
            std::lock_guard lock(m_mutex);
            change.calls.push_back(arg);
            // Handler and result are copied under the lock and used after it is released, so the
            // handler may call the fake again without locking m_mutex twice.
            onCall = change.onCall;
            result = change.result;
        }
        return onCall ? onCall(arg) : result;
    }

    // Locks m_mutex for its whole length, so callers must not hold it. A failure resets the
    // caller's value to T{}, which keeps a stale value from passing for an answer.
    template <class T> int Answer(Canned<T>& canned, T& out)
    {
        std::lock_guard lock(m_mutex);
        ++canned.calls;
        out = canned.result == 0 ? canned.value : T{};
        return canned.result;
    }

    // Waits while reads are held; counts the read as finished when it goes out of scope.
    struct Gate
    {
        explicit Gate(FakeIpHelper& ip) : m_ip(ip)
        {
            std::unique_lock lock(ip.m_gateMutex);
            ++ip.m_nWaiting;
            // Wakes WaitForHeldRead, which waits on the same condition for m_nWaiting to rise.
            ip.m_gate.notify_all();
            // Gives up m_gateMutex while it waits, which lets Release and WaitForHeldRead take it.
            // The condition is checked again at each wake, so another read's arrival does not let
            // this one through.
            ip.m_gate.wait(lock, [&] { return !ip.m_bHeld; });
            --ip.m_nWaiting;
        }
        // The gate is created before the lock on m_mutex and so destroyed after it: by the time a
        // read counts as finished, its records are complete and that mutex is free.
        ~Gate()
        {
            std::lock_guard lock(m_ip.m_gateMutex);
            ++m_ip.m_nFinished;
        }
        FakeIpHelper& m_ip;
    };

    // Guards the scripted answers and the records of calls. It is kept apart from m_gateMutex, and
    // the two are not held together, so a read stopped at the gate does not block scripting.
    std::mutex m_mutex;
    TcpRead m_tcp;
    UdpRead m_udp;
    std::deque<TcpRead> m_tcpQueue;
    std::deque<UdpRead> m_udpQueue;
    MibTcp6Table m_tcp6;
    MibUdp6Table m_udp6;
    TcpExRead m_tcpEx;
    std::deque<TcpExRead> m_tcpExQueue;
    MibUdpTableEx m_udpEx;
    MibUdp6TableEx m_udp6Ex;
    int m_udpExResult = 0;
    std::map<uint64_t, SocketProcess> m_owners;
    std::map<uint32_t, std::string> m_users;
    int m_setResult = 0;
    bool m_bReadsMayBlock = false;
    std::vector<std::thread::id> m_readThreads;

    // Guards the hold flag and the two counts below; m_gate signals both a read's arrival at the
    // gate and its release.
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_bHeld = false;
    int m_nWaiting = 0;
    int m_nFinished = 0;
};

} // namespace corvale::test
