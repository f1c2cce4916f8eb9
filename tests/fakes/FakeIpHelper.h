#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/IpHelper.h"

namespace corvale::test {

// Plays scripted tables and records the calls made to it. A queued read is consumed by one call;
// with nothing queued the current table is answered again.
class FakeIpHelper : public IpHelper
{
public:
    struct TcpRead { int result = 0; MibTcpTable table; };
    struct UdpRead { int result = 0; MibUdpTable table; };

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
    void SetSetTcpEntryResult(int result) { m_setResult = result; }

    int GetTcpTable(MibTcpTable& table, bool sorted) override
    {
        std::lock_guard lock(m_mutex);
        ++tcpReads;
        lastSorted = sorted;
        if (!m_tcpQueue.empty()) {
            m_tcp = std::move(m_tcpQueue.front());
            m_tcpQueue.pop_front();
        }
        if (m_tcp.result == 0)
            table = m_tcp.table;
        return m_tcp.result;
    }
    int GetUdpTable(MibUdpTable& table, bool sorted) override
    {
        std::lock_guard lock(m_mutex);
        ++udpReads;
        lastSorted = sorted;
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
        std::lock_guard lock(m_mutex);
        setTcpEntryCalls.push_back(row);
        return m_setResult;
    }

    int tcpReads = 0;
    int udpReads = 0;
    bool lastSorted = false;
    std::vector<MibTcpRow> setTcpEntryCalls;

private:
    std::mutex m_mutex;
    TcpRead m_tcp;
    UdpRead m_udp;
    std::deque<TcpRead> m_tcpQueue;
    std::deque<UdpRead> m_udpQueue;
    int m_setResult = 0;
};

} // namespace corvale::test
