// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace corvale {

// The service names of a services file by port and protocol, as getservbyport answers them from
// the file: the first entry for a port and protocol wins, aliases are not kept, protocol names
// compare exactly.
class ServicesTable
{
public:
    // The entries of a services file's text, read line by line the way the C library's files
    // backend reads them.
    static ServicesTable Parse(std::string_view text);

    // The service name of the host-order port for the protocol, or null.
    const std::string* Name(uint16_t hostPort, std::string_view protocol) const;
    // The same for a protocol number from ProtocolIndex, for callers that ask about many ports.
    const std::string* Name(uint16_t hostPort, int protocolIndex) const;
    // The protocol's number among those the file names, or -1.
    int ProtocolIndex(std::string_view protocol) const;
    size_t Size() const { return m_names.size(); }

private:
    static uint64_t Key(uint16_t hostPort, uint32_t protocol) { return uint64_t(protocol) << 16 | hostPort; }

    std::vector<std::string> m_protocols; // in first-seen order; "tcp" and "udp" are usually 0 and 1
    std::unordered_map<uint64_t, std::string> m_names;
};

// A services file read into a table once and again only when it changes: every Current() looks at
// the file's identity (device, inode, size, modification and change times) and reads it again when
// any of them differs. Safe to call from several threads; the tables handed out stay valid as long
// as their holders keep them.
class ServicesFile
{
public:
    explicit ServicesFile(std::string path) : m_path(std::move(path)) {}

    // The table of the file as it is now; empty when the file cannot be read.
    std::shared_ptr<const ServicesTable> Current();

    // The system's services database, /etc/services, shared by the whole process.
    static ServicesFile& System();

private:
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        int64_t modified = 0; // nanoseconds
        int64_t changed = 0;
        bool operator==(const Stamp&) const = default;
    };

    std::string m_path;
    std::mutex m_mutex;
    bool m_read = false;
    Stamp m_stamp;
    std::shared_ptr<const ServicesTable> m_table;
};

} // namespace corvale
