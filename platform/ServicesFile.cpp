// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ServicesFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvale {
namespace {

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One entry of a line, or false when the C library skips the line. The steps are those of the
// files backend: leading blanks, comments and empty lines skipped; the line cut at '#'; the name up
// to a blank, then blanks; the port read by strtoul (any base, sign allowed), a line whose number
// does not fit 32 bits skipped, the rest kept to 16 bits; then slashes; the protocol up to a blank.
bool ParseLine(std::string& line, std::string_view& name, uint16_t& port, std::string_view& protocol)
{
    size_t at = 0;
    while (at < line.size() && IsSpace(line[at]))
        ++at;
    if (at == line.size() || line[at] == '#')
        return false;
    line.erase(0, at);
    if (const size_t hash = line.find('#'); hash != std::string::npos)
        line.resize(hash);

    const char* p = line.c_str();
    const char* nameStart = p;
    while (*p != '\0' && !IsSpace(*p))
        ++p;
    name = std::string_view(nameStart, size_t(p - nameStart));
    while (IsSpace(*p))
        ++p;

    char* end = nullptr;
    const unsigned long value = std::strtoul(p, &end, 0);
    if (end == p || value > 0xffffffffUL)
        return false;
    if (*end == '/') {
        while (*end == '/')
            ++end;
    } else if (*end != '\0') {
        return false;
    }
    port = static_cast<uint16_t>(value);

    p = end;
    const char* protocolStart = p;
    while (*p != '\0' && !IsSpace(*p))
        ++p;
    protocol = std::string_view(protocolStart, size_t(p - protocolStart));
    return true;
}

int64_t Nanoseconds(const timespec& t)
{
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The whole file, or false when it cannot be read.
bool ReadWhole(int fd, std::string& text)
{
    char chunk[16384];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        text.append(chunk, size_t(got));
    }
}

} // namespace

ServicesTable ServicesTable::Parse(std::string_view text)
{
    ServicesTable table;
    std::string line;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        std::string_view physical = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // The reader's lines are C strings: a NUL byte ends one.
        physical = physical.substr(0, physical.find('\0'));
        line.assign(physical);

        std::string_view name;
        std::string_view protocol;
        uint16_t port = 0;
        if (!ParseLine(line, name, port, protocol))
            continue;
        int index = table.ProtocolIndex(protocol);
        if (index < 0) {
            index = int(table.m_protocols.size());
            table.m_protocols.emplace_back(protocol);
        }
        table.m_names.try_emplace(Key(port, uint32_t(index)), name);
    }
    return table;
}

int ServicesTable::ProtocolIndex(std::string_view protocol) const
{
    for (size_t i = 0; i < m_protocols.size(); ++i) {
        if (m_protocols[i] == protocol)
            return int(i);
    }
    return -1;
}

const std::string* ServicesTable::Name(uint16_t hostPort, std::string_view protocol) const
{
    return Name(hostPort, ProtocolIndex(protocol));
}

const std::string* ServicesTable::Name(uint16_t hostPort, int protocolIndex) const
{
    if (protocolIndex < 0)
        return nullptr;
    const auto it = m_names.find(Key(hostPort, uint32_t(protocolIndex)));
    return it == m_names.end() ? nullptr : &it->second;
}

std::shared_ptr<const ServicesTable> ServicesFile::Current()
{
    Stamp stamp;
    struct stat info
    {
    };
    if (stat(m_path.c_str(), &info) == 0) {
        stamp = {info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim),
                 Nanoseconds(info.st_ctim)};
    }

    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_read && stamp == m_stamp)
        return m_table;

    // The stamp is that of the file read, taken from its open descriptor, so that a file replaced
    // between the look and the read is read again next time.
    auto table = std::make_shared<ServicesTable>();
    Stamp readStamp;
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        std::string text;
        if (fstat(fd, &info) == 0 && ReadWhole(fd, text)) {
            readStamp = {info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim),
                         Nanoseconds(info.st_ctim)};
            *table = ServicesTable::Parse(text);
        }
        close(fd);
    }
    m_table = std::move(table);
    m_stamp = readStamp;
    m_read = true;
    return m_table;
}

ServicesFile& ServicesFile::System()
{
    static ServicesFile file("/etc/services");
    return file;
}

} // namespace corvale
