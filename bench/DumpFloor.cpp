// SPDX-License-Identifier: GPL-3.0-or-later
// corvale_dump_floor DUMP...: the floor for a table read. Sends only the sock_diag dump requests
// named, reads every reply and counts the sockets, nothing else (no parsing, sorting or output).
//   tcp    both families in one walk of the TCP table (TCPDIAG_GETSOCK), what the TCP read sends
//   tcp4   IPv4 TCP sockets (inet_diag_req_v2)      tcp6   IPv6 TCP sockets
//   udp4   IPv4 UDP sockets                         udp6   IPv6 UDP sockets
// With -v the counts go to standard error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr unsigned kAllStates = 0x1ffe; // ESTABLISHED .. NEW_SYN_RECV
char g_buffer[65536];

struct Request
{
    nlmsghdr header;
    union {
        inet_diag_req_v2 v2;
        inet_diag_req legacy;
    } body;
};

bool MakeRequest(const char* name, Request& req)
{
    std::memset(&req, 0, sizeof req);
    req.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    req.header.nlmsg_seq = 1;
    if (std::strcmp(name, "tcp") == 0) {
        req.header.nlmsg_type = TCPDIAG_GETSOCK;
        req.header.nlmsg_len = NLMSG_LENGTH(sizeof(inet_diag_req));
        req.body.legacy.idiag_states = kAllStates;
        return true;
    }
    const bool tcp = std::strncmp(name, "tcp", 3) == 0;
    const bool udp = std::strncmp(name, "udp", 3) == 0;
    if ((!tcp && !udp) || (std::strcmp(name + 3, "4") != 0 && std::strcmp(name + 3, "6") != 0))
        return false;
    req.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    req.header.nlmsg_len = NLMSG_LENGTH(sizeof(inet_diag_req_v2));
    req.body.v2.sdiag_family = name[3] == '4' ? AF_INET : AF_INET6;
    req.body.v2.sdiag_protocol = tcp ? IPPROTO_TCP : IPPROTO_UDP;
    req.body.v2.idiag_states = kAllStates;
    return true;
}

// Sockets in the dump's replies, or -1.
long Dump(const Request& req)
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0 || send(fd, &req, req.header.nlmsg_len, 0) < 0) {
        std::perror("corvale_dump_floor");
        return -1;
    }
    long sockets = 0;
    for (;;) {
        ssize_t length = recv(fd, g_buffer, sizeof g_buffer, 0);
        if (length < 0) {
            if (errno == EINTR)
                continue;
            std::perror("corvale_dump_floor");
            close(fd);
            return -1;
        }
        for (auto* h = reinterpret_cast<nlmsghdr*>(g_buffer); NLMSG_OK(h, length);
             h = NLMSG_NEXT(h, length)) {
            if (h->nlmsg_type == NLMSG_DONE) {
                close(fd);
                return sockets;
            }
            if (h->nlmsg_type == NLMSG_ERROR) {
                std::fprintf(stderr, "corvale_dump_floor: the kernel answered error %d\n",
                             static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error);
                close(fd);
                return -1;
            }
            ++sockets;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    if (argc < 2 + (verbose ? 1 : 0)) {
        std::fprintf(stderr, "usage: %s [-v] tcp|tcp4|tcp6|udp4|udp6...\n", argv[0]);
        return 2;
    }
    for (int i = verbose ? 2 : 1; i < argc; ++i) {
        Request req;
        if (!MakeRequest(argv[i], req)) {
            std::fprintf(stderr, "%s: unknown dump '%s'\n", argv[0], argv[i]);
            return 2;
        }
        const long sockets = Dump(req);
        if (sockets < 0)
            return 1;
        if (verbose)
            std::fprintf(stderr, "%s: %ld sockets\n", argv[i], sockets);
    }
    return 0;
}
