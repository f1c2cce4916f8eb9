// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DhcpLeases.h"

#include "platform/AtomicFile.h"
#include "platform/TextScan.h"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <cstring>
#include <netinet/in.h>
#include <system_error>
#include <unordered_set>

namespace corvale {

namespace {

// Lease files are small, though dhclient's grow by a block at each renewal until it starts again.
constexpr int64_t kMaxLeaseFile = int64_t(4) << 20;
// A folder with more files than this is not a lease folder; the rest are not looked at.
constexpr size_t kMaxFilesPerFolder = 1024;

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kNanosecondsPerSecond = 1000000000;

// The DHCP reply: a fixed BOOTP header, the magic cookie, then the options.
constexpr size_t kBootpHeaderSize = 236;
// Both offsets follow from the fixed header: four single-byte fields, a 4-byte transaction id and
// two 2-byte fields make 12 bytes before ciaddr, and its 4 bytes bring yiaddr to 16.
constexpr size_t kYiaddrOffset = 16;
constexpr size_t kCiaddrOffset = 12;
constexpr uint8_t kBootReply = 2;
constexpr uint8_t kMagicCookie[] = {99, 130, 83, 99};
// Pad and end are single bytes with no length byte after them, so the option walk must treat them
// apart from the rest.
constexpr uint8_t kOptionPad = 0;
constexpr uint8_t kOptionEnd = 255;
constexpr uint8_t kOptionLeaseTime = 51;
constexpr uint8_t kOptionServerId = 54;
// DHCP's value for a lease without end. It must not be added to a time, or the lease would seem to
// expire some 136 years later.
constexpr uint32_t kInfiniteLease = 0xFFFFFFFF;

// The length of a UUID in NetworkManager's file names.
constexpr size_t kUuidLength = 36;

// Copies the text because inet_pton needs a terminated string. The address is stored in network
// byte order, and stays as it was when the text is no dotted IPv4 address.
bool ParseAddress(std::string_view text, uint32_t& address)
{
    const std::string s(text);
    in_addr a;
    if (inet_pton(AF_INET, s.c_str(), &a) != 1)
        return false;
    address = a.s_addr;
    return true;
}

// Accepts a number only when it fills the whole text: empty, overflowing and trailing text all
// fail, as does a leading blank or plus sign. For "12x" value has already been set to 12 when
// false is returned, so callers must go by the result.
template <class Int> bool ParseNumber(std::string_view text, Int& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // January and February are counted to the year before, so that a year starts in March and the
    // leap day falls at its end. For 1970-01-01 this gives y 1969, era 4, yoe 369, doy 306 and doe
    // 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// "YYYY/MM/DD" and "HH:MM:SS" in UTC, as dhclient writes its times.
bool ParseDhclientTime(std::string_view date, std::string_view time, int64_t& seconds)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (date.size() < 8 || time.size() != 8 || time[2] != ':' || time[5] != ':')
        return false;
    const size_t slash1 = date.find('/');
    const size_t slash2 = date.find('/', slash1 + 1);
    // The searches for slashes are checked before the pieces are cut, as a npos position would
    // make substr throw or cut wrongly.
    if (slash1 == std::string_view::npos || slash2 == std::string_view::npos ||
        !ParseNumber(date.substr(0, slash1), y) ||
        !ParseNumber(date.substr(slash1 + 1, slash2 - slash1 - 1), mo) ||
        !ParseNumber(date.substr(slash2 + 1), d) || !ParseNumber(time.substr(0, 2), h) ||
        !ParseNumber(time.substr(3, 2), mi) || !ParseNumber(time.substr(6, 2), s))
        return false;
    // Second 60 is let through for a leap second.
    if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return false;
    // For example, 1970/01/02 00:01:00 gives 1 * 86400 + 60 = 86460.
    seconds = DaysFromCivil(y, mo, d) * kSecondsPerDay + h * 3600 + mi * 60 + s;
    return true;
}

// The tokens of dhclient's configuration language: words, quoted strings (quotes kept), and the
// single characters { } ;. Comments run from # to the end of the line.
class Tokens
{
public:
    // Nothing is copied: the tokens are views into this text, which must outlive them.
    explicit Tokens(std::string_view text) : m_text(text) {}

    bool Next(std::string_view& token)
    {
        // Loops because blanks and comments can alternate, as with several comment lines in a row,
        // before a token or the end is reached.
        for (;;) {
            while (m_at < m_text.size() && IsSpace(m_text[m_at]))
                ++m_at;
            if (m_at >= m_text.size())
                return false;
            if (m_text[m_at] != '#')
                break;
            while (m_at < m_text.size() && m_text[m_at] != '\n')
                ++m_at;
        }
        const size_t start = m_at;
        const char c = m_text[m_at++];
        if (c == '"') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. This can step past the end of the text, which the minimum after the loop
            // brings back; an unterminated string runs to the end.
            while (m_at < m_text.size() && m_text[m_at] != '"')
                m_at += m_text[m_at] == '\\' ? 2 : 1;
            m_at = std::min(m_at + 1, m_text.size());
        } else if (!IsSingle(c)) {
            // A word also ends at a brace, semicolon, quote or #, so "lease{" gives "lease" and
            // "{" without a blank between them.
            while (m_at < m_text.size() && !IsSpace(m_text[m_at]) && !IsSingle(m_text[m_at]) &&
                   m_text[m_at] != '"' && m_text[m_at] != '#')
                ++m_at;
        }
        token = m_text.substr(start, m_at - start);
        return true;
    }

private:
    static bool IsSpace(char c) { return IsBlank(c) || c == '\n' || c == '\f' || c == '\v'; }
    static bool IsSingle(char c) { return c == '{' || c == '}' || c == ';'; }

    std::string_view m_text;
    size_t m_at = 0;
};

// The text of a quoted string; escapes are kept as they stand (interface names have none).
std::string_view Unquote(std::string_view token)
{
    // Text that is not fully quoted gives an empty view. The length test keeps a lone quote from
    // counting as both its own start and end.
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"')
        return token.substr(1, token.size() - 2);
    return {};
}

// What one lease block's statements say, until the block ends.
struct DhclientBlock
{
    NamedDhcpLease named;
    uint32_t leaseTime = 0;
    // Tells a lease time that was read from one that is missing or malformed, whatever leaseTime
    // holds.
    bool haveLeaseTime = false;

    // Takes one statement's words without the semicolon and picks it by word count and leading
    // words; others are ignored. A later statement of the same kind replaces an earlier one when
    // its value can be read.
    void Apply(const std::vector<std::string_view>& s)
    {
        if (s.size() == 2 && s[0] == "interface") {
            named.interfaceName = Unquote(s[1]);
        } else if (s.size() == 2 && s[0] == "fixed-address") {
            ParseAddress(s[1], named.lease.address);
        } else if (s.size() == 3 && s[0] == "option" && s[1] == "dhcp-server-identifier") {
            ParseAddress(s[2], named.lease.server);
        } else if (s.size() == 3 && s[0] == "option" && s[1] == "dhcp-lease-time") {
            haveLeaseTime = ParseNumber(s[2], leaseTime);
        } else if (s.size() == 3 && s[0] == "expire" && s[1] == "epoch") {
            // The form "expire epoch N" carries the time as seconds since 1970; a date in text
            // after it is a comment, which Tokens has dropped.
            int64_t seconds = 0;
            if (ParseNumber(s[2], seconds) && seconds > 0)
                named.lease.expires = seconds;
        } else if (s.size() == 4 && s[0] == "expire") {
            int64_t seconds = 0;
            // In "expire 3 2024/05/01 12:00:00" the second word is the day of the week, which is
            // not needed.
            if (ParseDhclientTime(s[2], s[3], seconds))
                named.lease.expires = seconds;
        }
    }

    NamedDhcpLease Finish()
    {
        // The start is derived from the end: expiry 1700003600 with a lease time of 3600 gives
        // 1700000000. The comparison keeps the result above zero.
        if (haveLeaseTime && leaseTime != kInfiniteLease && named.lease.expires > int64_t(leaseTime))
            named.lease.obtained = named.lease.expires - int64_t(leaseTime);
        // Moves the lease out, so the block must be reset before it is used again, as
        // ParseDhclientLeases does at each outer brace.
        return std::move(named);
    }
};

// NetworkManager's file names: PREFIX-UUID-IFNAME.lease, with the client's name as the prefix.
bool NetworkManagerLeaseName(std::string_view file, std::string_view prefix, std::string& ifName)
{
    constexpr std::string_view kSuffix = ".lease";
    // The size test leaves at least 38 characters between prefix and suffix, so that the index of
    // the dash below is in range and the interface name is not empty.
    if (file.size() <= prefix.size() + kUuidLength + 1 + kSuffix.size() || !file.starts_with(prefix) ||
        !file.ends_with(kSuffix))
        return false;
    const std::string_view rest = file.substr(prefix.size(), file.size() - prefix.size() - kSuffix.size());
    if (rest[kUuidLength] != '-')
        return false;
    // The name is cut at a fixed place, not at a dash, since both the UUID and the interface name
    // may contain dashes. "internal-", 36 characters and "-eth0.lease" give "eth0".
    ifName = rest.substr(kUuidLength + 1);
    return true;
}

struct LeaseFile
{
    std::filesystem::path path;
    std::string name;
};

// The regular files of a folder, or none when it is missing.
std::vector<LeaseFile> FilesOf(const std::filesystem::path& dir)
{
    std::vector<LeaseFile> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    // The increment overwrites any error that is_regular_file left in ec, so one entry that cannot
    // be examined does not end the walk. A failing increment does end it, and the files found so
    // far are returned.
    for (; !ec && it != std::filesystem::directory_iterator() && files.size() < kMaxFilesPerFolder;
         it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back({it->path(), it->path().filename().string()});
    }
    return files;
}

// A lease file's text and its modification time in nanoseconds; false when it cannot be read.
bool ReadLeaseFile(const std::filesystem::path& path, std::string& text, int64_t& written)
{
    FileStamp stamp;
    if (ReadRegularFile(path, text, &stamp, nullptr, kMaxLeaseFile) != 0)
        return false;
    written = stamp.mtimeNs;
    return true;
}

// Each interface's last lease of a dhclient file.
void AddDhclientLeases(std::string_view text, int64_t written, std::vector<DhcpLeases::Entry>& entries)
{
    std::vector<NamedDhcpLease> leases = ParseDhclientLeases(text);
    // The set holds views into the names in leases, which must therefore stay unchanged during the
    // loop.
    std::unordered_set<std::string_view> seen;
    // dhclient appends its blocks, so walking backwards meets the newest one of each interface
    // first, and older ones are dropped. Blocks without an interface name are left out, as they
    // could not be matched to anything.
    for (auto it = leases.rbegin(); it != leases.rend(); ++it) {
        if (!it->interfaceName.empty() && seen.insert(it->interfaceName).second)
            entries.push_back({it->interfaceName, false, 0, written, it->lease});
    }
}

} // namespace

std::vector<NamedDhcpLease> ParseDhclientLeases(std::string_view text)
{
    std::vector<NamedDhcpLease> leases;
    Tokens tokens(text);
    // Collects the words up to the next brace or semicolon; before an opening brace they are the
    // block's heading.
    std::vector<std::string_view> statement;
    DhclientBlock block;
    bool inLease = false;
    size_t depth = 0;
    std::string_view token;
    while (tokens.Next(token)) {
        if (token == "{") {
            // Blocks inside a lease are passed over; the lease's own statements stand at depth 1.
            if (depth == 0) {
                // The heading must be exactly "lease", so other outer blocks, such as "lease6",
                // yield nothing.
                inLease = statement.size() == 1 && statement[0] == "lease";
                block = {};
            }
            ++depth;
            statement.clear();
        } else if (token == "}") {
            // A lease is added when its closing brace arrives, so a block cut off by the end of
            // the text is dropped.
            if (depth == 1 && inLease)
                leases.push_back(block.Finish());
            if (depth == 1)
                inLease = false;
            // Stays at zero for a stray closing brace; the unsigned depth would otherwise wrap and
            // later blocks would not be recognised.
            depth = depth > 0 ? depth - 1 : 0;
            statement.clear();
        } else if (token == ";") {
            if (inLease && depth == 1)
                block.Apply(statement);
            statement.clear();
        } else {
            statement.push_back(token);
        }
    }
    return leases;
}

// The message holds lease lengths but no clock time, so written, in seconds since 1970, serves as
// the start of the lease. False means no reply with an address; lease is then left at its
// defaults.
bool ParseDhcpcdLease(std::span<const uint8_t> message, int64_t written, DhcpLease& lease)
{
    lease = {};
    if (message.size() < kBootpHeaderSize + sizeof kMagicCookie || message[0] != kBootReply ||
        std::memcmp(message.data() + kBootpHeaderSize, kMagicCookie, sizeof kMagicCookie) != 0)
        return false;
    // memcpy copes with any alignment and keeps the address in network byte order, as ParseAddress
    // does.
    std::memcpy(&lease.address, message.data() + kYiaddrOffset, sizeof lease.address);
    // A reply to a DHCPINFORM assigns no address and leaves yiaddr zero; the client's own address
    // is then in ciaddr.
    if (lease.address == 0)
        std::memcpy(&lease.address, message.data() + kCiaddrOffset, sizeof lease.address);
    if (lease.address == 0)
        return false;
    lease.obtained = written;

    std::span<const uint8_t> options = message.subspan(kBootpHeaderSize + sizeof kMagicCookie);
    while (!options.empty() && options[0] != kOptionEnd) {
        if (options[0] == kOptionPad) {
            options = options.subspan(1);
            continue;
        }
        // An option whose length runs past the message ends the walk, but what was read before it
        // still counts.
        if (options.size() < 2 || options.size() < size_t(2) + options[1])
            break;
        const uint8_t code = options[0];
        const std::span<const uint8_t> data = options.subspan(2, options[1]);
        // Moves on before the size test below, so that its continue cannot meet the same option
        // again.
        options = options.subspan(size_t(2) + options[1]);
        uint32_t value = 0;
        // Both options wanted are 4 bytes long. The bytes 51, 4, 0, 0, 14, 16 are a lease time of
        // 14 * 256 + 16 = 3600 seconds.
        if (data.size() != sizeof value)
            continue;
        std::memcpy(&value, data.data(), sizeof value);
        if (code == kOptionServerId)
            lease.server = value;
        else if (code == kOptionLeaseTime && ntohl(value) != kInfiniteLease && written > 0)
            lease.expires = written + int64_t(ntohl(value));
    }
    return true;
}

// Reads KEY=VALUE lines, split at the first equals sign. As in ParseDhcpcdLease, written in
// seconds stands for the start of the lease, and without a positive one no expiry is set.
bool ParseKeyValueLease(std::string_view text, int64_t written, DhcpLease& lease)
{
    lease = {};
    uint32_t lifetime = 0;
    bool haveLifetime = false;
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || line.starts_with('#'))
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "ADDRESS")
            ParseAddress(value, lease.address);
        else if (key == "SERVER_ADDRESS")
            ParseAddress(value, lease.server);
        else if (key == "LIFETIME")
            haveLifetime = ParseNumber(value, lifetime);
    }
    // An address is what makes the text a lease. The reset also drops a server address that may
    // have been read already.
    if (lease.address == 0) {
        lease = {};
        return false;
    }
    lease.obtained = written;
    if (haveLifetime && lifetime != kInfiniteLease && written > 0)
        lease.expires = written + int64_t(lifetime);
    return true;
}

DhcpLeases DhcpLeases::Read(const DhcpLeaseDirs& dirs)
{
    DhcpLeases leases;
    std::vector<Entry>& entries = leases.m_entries;
    // Both variables are reused for each file and hold valid contents only after ReadLeaseFile has
    // returned true.
    std::string text;
    int64_t written = 0;

    for (const LeaseFile& file : FilesOf(dirs.dhclient)) {
        if (file.name.ends_with(".leases") && ReadLeaseFile(file.path, text, written))
            AddDhclientLeases(text, written, entries);
    }

    constexpr std::string_view kDhcpcdSuffix = ".lease"; // ".lease6" holds an IPv6 exchange
    for (const LeaseFile& file : FilesOf(dirs.dhcpcd)) {
        DhcpLease lease;
        // The name is tested first, so other files are not read. The parser gets seconds while the
        // entry keeps nanoseconds, with which Find can tell apart files written in the same
        // second.
        if (file.name.size() > kDhcpcdSuffix.size() && file.name.ends_with(kDhcpcdSuffix) &&
            ReadLeaseFile(file.path, text, written) &&
            ParseDhcpcdLease(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                             written / kNanosecondsPerSecond, lease))
            entries.push_back(
                {file.name.substr(0, file.name.size() - kDhcpcdSuffix.size()), true, 0, written, lease});
    }

    for (const LeaseFile& file : FilesOf(dirs.networkd)) {
        uint32_t index = 0;
        DhcpLease lease;
        // The file name is the interface index itself. Zero is refused because Find takes an index
        // of 0 to mean that the entry goes by name.
        if (ParseNumber(std::string_view(file.name), index) && index != 0 &&
            ReadLeaseFile(file.path, text, written) &&
            ParseKeyValueLease(text, written / kNanosecondsPerSecond, lease))
            entries.push_back({std::string(), false, index, written, lease});
    }

    for (const LeaseFile& file : FilesOf(dirs.networkManager)) {
        std::string ifName;
        DhcpLease lease;
        // The prefix decides the format: "internal-" files hold KEY=VALUE lines, "dhclient-" files
        // dhclient's own language. For the latter ifName serves just to check the file name, and
        // the names come from the lease blocks.
        if (NetworkManagerLeaseName(file.name, "internal-", ifName)) {
            if (ReadLeaseFile(file.path, text, written) &&
                ParseKeyValueLease(text, written / kNanosecondsPerSecond, lease))
                entries.push_back({ifName, false, 0, written, lease});
        } else if (NetworkManagerLeaseName(file.name, "dhclient-", ifName)) {
            if (ReadLeaseFile(file.path, text, written))
                AddDhclientLeases(text, written, entries);
        }
    }
    return leases;
}

// An interface's lease must match by index or name and also be for one of the given addresses, so
// a left-over file for an earlier address is passed over. An empty address list finds nothing.
bool DhcpLeases::Find(const std::string& ifName, uint32_t ifIndex, const std::vector<uint32_t>& addresses,
                      DhcpLease& lease) const
{
    const Entry* best = nullptr;
    for (const Entry& entry : m_entries) {
        // Names marked nameStartsOnly, those from dhcpcd's files, may go on after a dash:
        // "wlan0-home" matches wlan0, but "wlan01" does not. The length test keeps the index of
        // the dash in range.
        const bool named = entry.ifIndex != 0
                               ? entry.ifIndex == ifIndex
                               : entry.ifName == ifName ||
                                     (entry.nameStartsOnly && entry.ifName.size() > ifName.size() &&
                                      entry.ifName.starts_with(ifName) && entry.ifName[ifName.size()] == '-');
        if (!named || std::find(addresses.begin(), addresses.end(), entry.lease.address) == addresses.end())
            continue;
        // The latest written file wins; on a tie the entry that Read added first stays.
        if (!best || entry.written > best->written)
            best = &entry;
    }
    // Without a match the caller's lease is left untouched.
    if (best)
        lease = best->lease;
    return best != nullptr;
}

} // namespace corvale
