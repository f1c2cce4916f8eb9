// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct nl_addr;
struct nl_msg;
struct nl_object;
struct nl_sock;

namespace corvale::rtnl {

struct SocketFree
{
    void operator()(nl_sock* sock) const;
};
using Socket = std::unique_ptr<nl_sock, SocketFree>;

struct MessageFree
{
    void operator()(nl_msg* msg) const;
};
using Message = std::unique_ptr<nl_msg, MessageFree>;

// An rtnetlink socket of the calling thread's namespace, with strict checking where the kernel has
// it; 0 or an errno value.
int Open(Socket& sock);

// What a dump asks for: the request type (RTM_GETLINK, ...), the family header that follows the
// netlink header (ifinfomsg, ifaddrmsg, rtmsg, ndmsg; its filters are applied by kernels with
// strict checking, older ones dump everything), and the message type of the answer's rows.
struct DumpRequest
{
    int type = 0;
    const void* header = nullptr;
    size_t headerSize = 0;
    int rowType = 0;
};

// Dumps one rtnetlink table of the calling thread's network namespace and hands every object that
// libnl decodes from the answer to onObject (valid for the call only). A dump that the kernel flags
// as changed while it ran is made again, after restart, a few times at most: then EAGAIN, so that
// a table that never stood still is not taken for whole. 0 or an errno value.
int Dump(const DumpRequest& request, const std::function<void()>& restart,
         const std::function<void(nl_object*)>& onObject);

// Dumps into a table of its own through toRows(object, rows), which replaces the caller's table
// only when the dump succeeded; on failure the caller's table is left empty.
template <class Table, class ToRows> int DumpTable(const DumpRequest& request, Table& table, ToRows&& toRows)
{
    Table rows;
    const int error = Dump(
        request, [&] { rows.clear(); }, [&](nl_object* object) { toRows(object, rows); });
    table.clear();
    if (error == 0)
        table.swap(rows);
    return error;
}

// Copies an address's bytes to out when it holds exactly `size` of them; false (out untouched)
// for no address or one of another length.
bool CopyAddress(nl_addr* addr, void* out, size_t size);

// The length of an address (0 for none) and its first at most `size` bytes copied to out.
size_t CopyAddressPrefix(nl_addr* addr, void* out, size_t size);

// The IPv4 mask of a prefix length, in network byte order.
uint32_t Ipv4Mask(int prefixLength);

} // namespace corvale::rtnl
