// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LinuxIpHelper.h"
#include "platform/NlError.h"
#include "platform/RtnlChange.h"
#include "platform/RtnlDump.h"

#include <cerrno>
#include <cstdint>
#include <linux/neighbour.h>
#include <memory>
#include <netinet/in.h>
#include <netlink/addr.h>
#include <netlink/route/link.h>
#include <netlink/route/neighbour.h>

namespace corvale {

namespace {

constexpr uint32_t kNetDynamic = 3;
constexpr uint32_t kNetStatic = 4;

struct NeighFree
{
    void operator()(rtnl_neigh* neigh) const { rtnl_neigh_put(neigh); }
};
using Neigh = std::unique_ptr<rtnl_neigh, NeighFree>;

struct AddrFree
{
    void operator()(nl_addr* addr) const { nl_addr_put(addr); }
};
using Addr = std::unique_ptr<nl_addr, AddrFree>;

// The entry of an address (network order) on an interface.
int Build(int family, const void* address, size_t size, uint32_t ifIndex, Neigh& neigh)
{
    neigh.reset(rtnl_neigh_alloc());
    const Addr dest(nl_addr_build(family, address, size));
    if (!neigh || !dest)
        return ENOMEM;
    rtnl_neigh_set_family(neigh.get(), family);
    rtnl_neigh_set_ifindex(neigh.get(), static_cast<int>(ifIndex));
    if (int error = rtnl_neigh_set_dst(neigh.get(), dest.get()))
        return ErrnoFromNl(error);
    return 0;
}

// The length of the link's hardware address: the kernel would take a longer one cut to its length.
int LinkAddressLength(uint32_t ifIndex, size_t& length)
{
    rtnl::Socket sock;
    if (int error = rtnl::Open(sock))
        return error;
    rtnl_link* link = nullptr;
    if (int error = rtnl_link_get_kernel(sock.get(), static_cast<int>(ifIndex), nullptr, &link))
        return ErrnoFromNl(error);
    nl_addr* address = rtnl_link_get_addr(link);
    length = address ? nl_addr_get_len(address) : 0;
    rtnl_link_put(link);
    return 0;
}

int Send(int (*build)(rtnl_neigh*, int, nl_msg**), rtnl_neigh* neigh, int flags)
{
    nl_msg* raw = nullptr;
    if (int error = build(neigh, flags, &raw))
        return ErrnoFromNl(error);
    const rtnl::Message msg(raw);
    return rtnl::Change(msg.get());
}

// A static entry stays until it is deleted; a dynamic one is taken as just confirmed and ages as
// the kernel's own do. An entry that is there already is replaced, so that Add makes a learnt entry
// static. A hardware address must have the link's length.
template <class Row> int Set(int family, const void* address, size_t size, const Row& row)
{
    int state = 0;
    if (row.dwType == kNetStatic)
        state = NUD_PERMANENT;
    else if (row.dwType == kNetDynamic)
        state = NUD_REACHABLE;
    else
        return EINVAL;
    if (row.dwPhysAddrLen > kMaxPhysAddrLen)
        return EINVAL;
    if (row.dwPhysAddrLen > 0) {
        size_t linkLength = 0;
        if (int error = LinkAddressLength(row.dwIndex, linkLength))
            return error;
        if (linkLength != row.dwPhysAddrLen)
            return EINVAL;
    }
    Neigh neigh;
    if (int error = Build(family, address, size, row.dwIndex, neigh))
        return error;
    rtnl_neigh_set_state(neigh.get(), state);
    if (row.dwPhysAddrLen > 0) {
        const Addr hardware(nl_addr_build(AF_UNSPEC, row.bPhysAddr, row.dwPhysAddrLen));
        if (!hardware)
            return ENOMEM;
        rtnl_neigh_set_lladdr(neigh.get(), hardware.get());
    }
    return Send(rtnl_neigh_build_add_request, neigh.get(), NLM_F_CREATE | NLM_F_REPLACE);
}

int Delete(int family, const void* address, size_t size, uint32_t ifIndex)
{
    Neigh neigh;
    if (int error = Build(family, address, size, ifIndex, neigh))
        return error;
    return Send(rtnl_neigh_build_delete_request, neigh.get(), 0);
}

} // namespace

int LinuxIpHelper::SetIpNetEntry(const MibIpNetRow& row)
{
    return Set(AF_INET, &row.dwAddr, sizeof row.dwAddr, row);
}

int LinuxIpHelper::DeleteIpNetEntry(const MibIpNetRow& row)
{
    return Delete(AF_INET, &row.dwAddr, sizeof row.dwAddr, row.dwIndex);
}

int LinuxIpHelper::SetIpNet6Entry(const MibIpNet6Row& row)
{
    return Set(AF_INET6, row.addr, sizeof row.addr, row);
}

int LinuxIpHelper::DeleteIpNet6Entry(const MibIpNet6Row& row)
{
    return Delete(AF_INET6, row.addr, sizeof row.addr, row.dwIndex);
}

} // namespace corvale
