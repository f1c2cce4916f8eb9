// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/manage/ArpManager.h"

#include "core/conn/AddressText.h"
#include "core/manage/ManageFields.h"
#include "core/manage/ManageTables.h"
#include "core/manage/ManageTexts.h"
#include "core/sys/SysValueText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvale {

namespace {

using namespace manage_text;

constexpr uint32_t kStaticEntry = 4;
// The length that Detect asks for: an Ethernet address.
constexpr uint32_t kDetectLength = uint32_t(kMacLength);

int SetEntry(IpHelper& ip, const IpAddress& addr, uint32_t index, const MacBytes& mac)
{
    if (addr.IsV6()) {
        MibIpNet6Row row;
        row.dwIndex = index;
        row.dwPhysAddrLen = uint32_t(mac.size());
        std::memcpy(row.bPhysAddr, mac.data(), mac.size());
        std::memcpy(row.addr, addr.bytes.data(), sizeof row.addr);
        row.dwType = kStaticEntry;
        return ip.SetIpNet6Entry(row);
    }
    MibIpNetRow row;
    row.dwIndex = index;
    row.dwPhysAddrLen = uint32_t(mac.size());
    std::memcpy(row.bPhysAddr, mac.data(), mac.size());
    row.dwAddr = addr.V4Value();
    row.dwType = kStaticEntry;
    return ip.SetIpNetEntry(row);
}

int DeleteEntry(IpHelper& ip, const IpAddress& addr, uint32_t index)
{
    if (addr.IsV6()) {
        MibIpNet6Row row;
        row.dwIndex = index;
        std::memcpy(row.addr, addr.bytes.data(), sizeof row.addr);
        return ip.DeleteIpNet6Entry(row);
    }
    MibIpNetRow row;
    row.dwIndex = index;
    row.dwAddr = addr.V4Value();
    return ip.DeleteIpNetEntry(row);
}

} // namespace

ArpLists ArpManager::ReadLists()
{
    UniqueTexts addresses;
    if (MibIpNetTable table; m_ip.GetIpNetTable(table, true) == 0) {
        for (const MibIpNetRow& row : table)
            addresses.Add(AddressText(row.dwAddr));
    }
    if (MibIpNet6Table table; m_ip.GetIpNet6Table(table, true) == 0) {
        for (const MibIpNet6Row& row : table)
            addresses.Add(AddressText(IpAddress::V6(row.addr)));
    }
    UniqueTexts interfaces;
    AddInterfaceTexts(m_ip, interfaces);
    return {addresses.Texts(), interfaces.Texts()};
}

bool ArpManager::FindEntryInterface(const IpAddress& addr, const std::string& interfaceText,
                                    const char* failure, uint32_t& index)
{
    // The first row of the sorted address table is the loopback's on most hosts (127.0.0.1 sorts
    // before private networks, ::1 before every other IPv6 address), and the kernel takes an entry
    // there without complaint: the entry goes where the system would send to its address instead.
    if (interfaceText.empty()) {
        if (const int result = BestInterface(m_ip, addr, index); result != 0) {
            m_log.LogMessage(failure, result);
            return false;
        }
        return true;
    }
    std::vector<InterfaceAddress> rows;
    if (const int result = ReadInterfaceAddresses(m_ip, addr.family, rows); result != 0) {
        m_log.LogMessage(failure, result);
        return false;
    }
    IpAddress interfaceAddr;
    const InterfaceAddress* row = nullptr;
    if (ParseFieldAddress(interfaceText, interfaceAddr))
        row = FindInterfaceAddress(rows, interfaceAddr);
    if (row == nullptr) {
        m_log.LogMessage(FillText(kNoInterface, {interfaceText}), kNoCode);
        return false;
    }
    index = row->index;
    return true;
}

void ArpManager::Add(const ArpFields& fields)
{
    IpAddress addr;
    if (!ParseFieldAddress(fields.address, addr)) {
        m_log.LogMessage(kBadIpAddress, kNoCode);
        return;
    }
    if (fields.hardware.empty()) {
        m_log.LogMessage(kNoMacAddress, kNoCode);
        return;
    }
    MacBytes mac{};
    if (!ParseHardwareAddress(fields.hardware, mac)) {
        m_log.LogMessage(FillText(kBadMacAddress, {fields.hardware}), kNoCode);
        return;
    }
    uint32_t index = 0;
    if (!FindEntryInterface(addr, fields.interface, kArpAddFailed, index))
        return;
    m_log.LogMessage(kArpAdded, SetEntry(m_ip, addr, index, mac));
}

void ArpManager::Delete(const ArpFields& fields)
{
    IpAddress addr;
    if (!ParseFieldAddress(fields.address, addr)) {
        m_log.LogMessage(kBadIpAddress, kNoCode);
        return;
    }
    uint32_t index = 0;
    if (!FindEntryInterface(addr, fields.interface, kArpDeleteFailed, index))
        return;
    m_log.LogMessage(kArpDeleted, DeleteEntry(m_ip, addr, index));
}

bool ArpManager::StartDetect(const std::string& addressText, IpAddress& target)
{
    if (!ParseFieldAddress(addressText, target)) {
        m_log.LogMessage(kBadIpAddress, kNoCode);
        return false;
    }
    // The system asks by ARP only: IPv6 neighbours are found by neighbour discovery, which it
    // does not offer on request.
    if (target.IsV6()) {
        m_log.LogMessage(kDetectFailed, EAFNOSUPPORT);
        return false;
    }
    return true;
}

bool ArpManager::FinishDetect(const DetectAnswer& answer, std::string& hardwareText)
{
    if (answer.result != 0) {
        m_log.LogMessage(kDetectFailed, answer.result);
        return false;
    }
    hardwareText = HardwareAddressText(answer.hardware.data(), uint32_t(answer.hardware.size()));
    m_log.LogMessage(kDetected, 0);
    return true;
}

DetectAnswer RunDetect(IpHelper& ip, const IpAddress& target)
{
    DetectAnswer answer;
    answer.hardware.resize(kDetectLength);
    uint32_t length = kDetectLength;
    answer.result = ip.SendARP(target.V4Value(), 0, answer.hardware.data(), length);
    answer.hardware.resize(answer.result == 0 ? std::min(length, kDetectLength) : 0);
    return answer;
}

} // namespace corvale
