// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvale {

// Records of the protocol counters and the configuration tables. IPv4 addresses are 32-bit values
// in network byte order; IPv6 addresses 16 bytes in network order. Counters and speeds that the
// system keeps in 64 bits are held in 64 bits.

// MaxConn of a dynamic maximum: the kernel prints it signed as -1, the all-ones value of the field.
inline constexpr uint64_t kDynamicMaxConn = UINT64_MAX;

// The TCP MIB counters in their MIB order.
struct MibTcpStats
{
    uint64_t dwRtoAlgorithm = 0;
    uint64_t dwRtoMin = 0;
    uint64_t dwRtoMax = 0;
    uint64_t dwMaxConn = 0; // kDynamicMaxConn: a dynamic maximum
    uint64_t dwActiveOpens = 0;
    uint64_t dwPassiveOpens = 0;
    uint64_t dwAttemptFails = 0;
    uint64_t dwEstabResets = 0;
    uint64_t dwCurrEstab = 0;
    uint64_t dwInSegs = 0;
    uint64_t dwOutSegs = 0;
    uint64_t dwRetransSegs = 0;
    uint64_t dwInErrs = 0;
    uint64_t dwOutRsts = 0;
    uint64_t dwNumConns = 0;
};

struct MibUdpStats
{
    uint64_t dwInDatagrams = 0;
    uint64_t dwNoPorts = 0;
    uint64_t dwInErrors = 0;
    uint64_t dwOutDatagrams = 0;
    uint64_t dwNumAddrs = 0;
};

struct MibIpStats
{
    uint64_t dwForwarding = 0; // 1 forwarding, 2 not
    uint64_t dwDefaultTTL = 0;
    uint64_t dwInReceives = 0;
    uint64_t dwInHdrErrors = 0;
    uint64_t dwInAddrErrors = 0;
    uint64_t dwForwDatagrams = 0;
    uint64_t dwInUnknownProtos = 0;
    uint64_t dwInDiscards = 0;
    uint64_t dwInDelivers = 0;
    uint64_t dwOutRequests = 0;
    uint64_t dwRoutingDiscards = 0;
    uint64_t dwOutDiscards = 0;
    uint64_t dwOutNoRoutes = 0;
    uint64_t dwReasmTimeout = 0;
    uint64_t dwReasmReqds = 0;
    uint64_t dwReasmOks = 0;
    uint64_t dwReasmFails = 0;
    uint64_t dwFragOks = 0;
    uint64_t dwFragFails = 0;
    uint64_t dwFragCreates = 0;
    uint64_t dwNumIf = 0;
    uint64_t dwNumAddr = 0;
    uint64_t dwNumRoutes = 0;
};

// One direction of the ICMP counters.
struct MibIcmpStats
{
    uint64_t dwMsgs = 0;
    uint64_t dwErrors = 0;
    uint64_t dwDestUnreachs = 0;
    uint64_t dwTimeExcds = 0;
    uint64_t dwParmProbs = 0;
    uint64_t dwSrcQuenchs = 0;
    uint64_t dwRedirects = 0;
    uint64_t dwEchos = 0;
    uint64_t dwEchoReps = 0;
    uint64_t dwTimestamps = 0;
    uint64_t dwTimestampReps = 0;
    uint64_t dwAddrMasks = 0;
    uint64_t dwAddrMaskReps = 0;
};

struct MibIcmp
{
    MibIcmpStats in;
    MibIcmpStats out;
};

inline constexpr uint32_t kMaxPhysAddrLen = 8;

struct MibIfRow
{
    uint32_t dwIndex = 0;
    uint32_t dwType = 0; // 6 Ethernet, 24 loopback, 23 PPP, 1 other
    uint32_t dwMtu = 0;
    uint64_t speed = 0; // bits per second
    uint32_t dwPhysAddrLen = 0;
    uint8_t bPhysAddr[kMaxPhysAddrLen] = {};
    uint32_t dwAdminStatus = 0; // non-zero: enabled
    uint32_t dwOperStatus = 0;  // 0 non-operational .. 5 operational
    uint64_t inOctets = 0;
    uint64_t inUcastPkts = 0;
    uint64_t inNUcastPkts = 0;
    uint64_t inDiscards = 0;
    uint64_t inErrors = 0;
    uint64_t inUnknownProtos = 0;
    uint64_t outOctets = 0;
    uint64_t outUcastPkts = 0;
    uint64_t outNUcastPkts = 0;
    uint64_t outDiscards = 0;
    uint64_t outErrors = 0;
    uint64_t outQLen = 0;
    std::string description; // the interface name
};

struct MibIpAddrRow
{
    uint32_t dwAddr = 0;
    uint32_t dwIndex = 0;
    uint32_t dwMask = 0;
    uint32_t dwBCastAddr = 0; // the low bit of the broadcast address, as the MIB keeps it
    uint32_t dwReasmSize = 0;
};

struct MibIpAddr6Row
{
    uint8_t addr[16] = {};
    uint32_t dwIndex = 0;
    uint32_t prefixLength = 0;
    uint32_t scope = 0; // the kernel's address scope: 0 global, 253 link, 254 host
};

struct MibIpForwardRow
{
    uint32_t dwForwardDest = 0;
    uint32_t dwForwardMask = 0;
    uint32_t dwForwardPolicy = 0;
    uint32_t dwForwardNextHop = 0;
    uint32_t dwForwardIfIndex = 0;
    uint32_t dwForwardType = 0;  // 3 direct, 4 via a gateway
    uint32_t dwForwardProto = 0; // 2 kernel, 3 boot/static/dhcp
    uint32_t dwForwardAge = 0;
    uint32_t dwForwardNextHopAS = 0;
    uint32_t dwForwardMetric1 = 0;
};

struct MibIpForward6Row
{
    uint8_t dest[16] = {};
    uint32_t prefixLength = 0;
    uint8_t nextHop[16] = {};
    uint32_t ifIndex = 0;
    uint32_t type = 0;  // as dwForwardType
    uint32_t proto = 0; // as dwForwardProto
    uint32_t metric = 0;
};

struct MibIpNetRow
{
    uint32_t dwIndex = 0;
    uint32_t dwPhysAddrLen = 0;
    uint8_t bPhysAddr[kMaxPhysAddrLen] = {};
    uint32_t dwAddr = 0;
    uint32_t dwType = 0; // 4 static, 3 dynamic, 2 invalid, 1 other
};

struct MibIpNet6Row
{
    uint32_t dwIndex = 0;
    uint32_t dwPhysAddrLen = 0;
    uint8_t bPhysAddr[kMaxPhysAddrLen] = {};
    uint8_t addr[16] = {};
    uint32_t dwType = 0; // as MibIpNetRow
};

using MibIfTable = std::vector<MibIfRow>;
using MibIpAddrTable = std::vector<MibIpAddrRow>;
using MibIpAddr6Table = std::vector<MibIpAddr6Row>;
using MibIpForwardTable = std::vector<MibIpForwardRow>;
using MibIpForward6Table = std::vector<MibIpForward6Row>;
using MibIpNetTable = std::vector<MibIpNetRow>;
using MibIpNet6Table = std::vector<MibIpNet6Row>;

// An address and its mask as texts (either family; the mask of an IPv6 entry is its prefix, "/64").
struct IpAddrString
{
    std::string ipAddress;
    std::string ipMask;
};

struct IpAdapterInfo
{
    std::string adapterName; // the interface name
    std::string description;
    uint32_t addressLength = 0;
    uint8_t address[kMaxPhysAddrLen] = {};
    uint32_t index = 0;
    uint32_t type = 0; // as MibIfRow::dwType
    bool dhcpEnabled = false;
    std::vector<IpAddrString> ipAddressList;
    std::vector<IpAddrString> gatewayList;
    IpAddrString dhcpServer;
    bool haveWins = false;
    IpAddrString primaryWinsServer;
    IpAddrString secondaryWinsServer;
    int64_t leaseObtained = 0; // seconds since 1970, UTC; 0 when unknown
    int64_t leaseExpires = 0;
};

using IpAdapterInfoList = std::vector<IpAdapterInfo>;

// One interface that DHCP release and renew act on: its index and its name (the link's name).
struct IpAdapterIndexMap
{
    uint32_t index = 0;
    std::string name;
};

// The interfaces in index order.
using IpInterfaceInfo = std::vector<IpAdapterIndexMap>;

struct FixedInfo
{
    std::string hostName;
    std::string domainName;
    std::vector<IpAddrString> dnsServerList;
    uint32_t nodeType = 0;
    std::string scopeId;
    bool enableRouting = false;
    bool enableProxy = false;
    bool enableDns = false;
};

// The errno that a read answers for a table that holds nothing the caller can show.
inline constexpr int kNoDataError = 61; // ENODATA

} // namespace corvale
