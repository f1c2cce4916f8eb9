// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/NlError.h"

#include <cerrno>
#include <cstdlib>
#include <netlink/errno.h>

namespace corvale {

namespace {

struct Mapping
{
    int nl;
    int error;
};

// libnl's own translation of errno values, read backwards; a few of its codes stand for more than
// one errno (ENOBUFS and ENOMEM are both NLE_NOMEM), and such a code answers the commoner one.
constexpr Mapping kMappings[] = {
    {NLE_INTR, EINTR},
    {NLE_BAD_SOCK, EBADF},
    {NLE_AGAIN, EAGAIN},
    {NLE_NOMEM, ENOMEM},
    {NLE_EXIST, EEXIST},
    {NLE_INVAL, EINVAL},
    {NLE_RANGE, ERANGE},
    {NLE_MSGSIZE, EMSGSIZE},
    {NLE_OPNOTSUPP, EOPNOTSUPP},
    {NLE_AF_NOSUPPORT, EAFNOSUPPORT},
    {NLE_OBJ_NOTFOUND, ENOENT},
    {NLE_NOATTR, ENOENT},
    {NLE_MISSING_ATTR, EINVAL},
    {NLE_AF_MISMATCH, EAFNOSUPPORT},
    {NLE_SEQ_MISMATCH, EPROTO},
    {NLE_MSG_OVERFLOW, EOVERFLOW},
    {NLE_MSG_TRUNC, EMSGSIZE},
    {NLE_NOADDR, EADDRNOTAVAIL},
    {NLE_SRCRT_NOSUPPORT, EOPNOTSUPP},
    {NLE_MSG_TOOSHORT, EBADMSG},
    {NLE_MSGTYPE_NOSUPPORT, EOPNOTSUPP},
    {NLE_OBJ_MISMATCH, EINVAL},
    {NLE_NOCACHE, ENOENT},
    {NLE_BUSY, EBUSY},
    {NLE_PROTO_MISMATCH, EPROTONOSUPPORT},
    {NLE_NOACCESS, EACCES},
    {NLE_PERM, EPERM},
    {NLE_PKTLOC_FILE, ENOENT},
    {NLE_PARSE_ERR, EBADMSG},
    {NLE_NODEV, ENODEV},
    {NLE_IMMUTABLE, EPERM},
    {NLE_DUMP_INTR, EAGAIN},
    {NLE_ATTRSIZE, EBADMSG},
};

} // namespace

int ErrnoFromNl(int nlError)
{
    const int code = std::abs(nlError);
    if (code == 0)
        return 0;
    for (const Mapping& mapping : kMappings) {
        if (mapping.nl == code)
            return mapping.error;
    }
    return EIO;
}

} // namespace corvale
