// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DhcpLeases.h"

#include "platform/TempDir.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace corvale {
namespace {

using test::DataFile;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Checks the reading of lease files that DHCP clients leave behind, first parser by parser on
// recorded and handwritten text, then through DhcpLeases on whole folders. Read takes in the
// folders once, and Find then picks a lease by link name, index and the addresses the link has
// now. Expected and actual leases are both turned into text by the same helpers, so a mismatch
// shows addresses and times. Addresses stay in network byte order throughout, as inet_addr gives
// them. File times matter as much as content, so the folder tests set them explicitly.
uint32_t Addr(const char* dotted)
{
    return inet_addr(dotted);
}

std::string Text(const DhcpLease& l)
{
    in_addr a{l.address};
    in_addr s{l.server};
    std::string text = inet_ntoa(a);
    text += std::string(" from ") + inet_ntoa(s);
    return text + " " + std::to_string(l.obtained) + ".." + std::to_string(l.expires);
}

// One line per lease in the order given, so the comparison also checks the order; no leases give
// an empty string.
std::string Text(const std::vector<NamedDhcpLease>& leases)
{
    std::string text;
    for (const NamedDhcpLease& l : leases)
        text += l.interfaceName + " " + Text(l.lease) + "\n";
    return text;
}

// Goes through Text as well, so a change of format cannot make the expected side differ from the
// actual one.
std::string Lease(const char* dotted, const char* server, int64_t obtained, int64_t expires)
{
    return Text(DhcpLease{Addr(dotted), Addr(server), obtained, expires});
}

// Fri Dec 18 2026: 22:40:00, 23:03:08 and 22:50:00 UTC; Thu Feb 29 2024 12:00:00.
constexpr int64_t k2240 = 1797633600, k2303 = 1797634988, k2250 = 1797634200, kLeapDay = 1709208000;

// The start is worked out as expiry minus lease time: 23:03:08 less 720 seconds is 22:51:08. Both
// cvC blocks are kept here; that the later one counts is settled when the folders are read.
TEST(DhcpLeases, DhclientLeasesInFileOrderWithTheirTimes)
{
    // Recorded from dhclient against dnsmasq (the last block), after two written the same way.
    EXPECT_EQ(Text(ParseDhclientLeases(ReadBytes(DataFile("leases/dhclient/dhclient.leases")))),
              "cvC " + Lease("10.66.0.120", "10.66.0.254", k2240 - 720, k2240) + "\n" +            //
                  "cvOther " + Lease("10.67.0.5", "10.67.0.1", kLeapDay - 3600, kLeapDay) + "\n" + //
                  "cvC " + Lease("10.66.0.142", "10.66.0.1", k2303 - 720, k2303) + "\n");
    // Epoch times, quoted strings holding ; { } and escaped quotes, a last block cut off.
    EXPECT_EQ(Text(ParseDhclientLeases(ReadBytes(DataFile("leases/dhclient/dhclient.cvE.leases")))),
              "cvE " + Lease("10.68.0.7", "10.68.0.1", k2250 - 600, k2250) + "\n");
    // IPv6 leases are blocks of another kind.
    EXPECT_EQ(Text(ParseDhclientLeases(ReadBytes(DataFile("leases/dhclient/dhclient6.leases")))), "");
}

TEST(DhcpLeases, DhclientStatementsThatSayNothingUsable)
{
    // A bad statement costs just its own value, not the block. Octet 300, lease time x and month
    // 13 leave b with zeros throughout, and the stray braces before d do not hide its block.
    const std::string text = "lease { interface \"a\"; fixed-address 10.0.0.1; expire never; }\n"
                             "lease { interface \"b\"; fixed-address 10.0.0.300; option dhcp-lease-time x;"
                             " expire 5 2026/13/18 23:03:08; }\n"
                             "lease { interface \"c\"; option dhcp-lease-time 4294967295;"
                             " expire 5 2026/12/18 23:03:08; }\n"
                             "}} lease { interface \"d\"; fixed-address 10.0.0.4; }\n";
    // For c the expiry is known but the start stays 0: the lease time 4294967295 is DHCP's value
    // for infinity, and subtracting it from k2303 would give a time far before 1970.
    EXPECT_EQ(Text(ParseDhclientLeases(text)), "a " + Lease("10.0.0.1", "0.0.0.0", 0, 0) + "\n" +    //
                                                   "b " + Lease("0.0.0.0", "0.0.0.0", 0, 0) + "\n" + //
                                                   "c " + Lease("0.0.0.0", "0.0.0.0", 0, k2303) + "\n" +
                                                   "d " + Lease("10.0.0.4", "0.0.0.0", 0, 0) + "\n");
}

TEST(DhcpLeases, DhcpcdKeepsTheServersReply)
{
    // Recorded from dhcpcd against dnsmasq: 10.66.0.142 from 10.66.0.1 for 720 seconds.
    const std::string bytes = ReadBytes(DataFile("leases/dhcpcd/cvC.lease"));
    // A view of the first size bytes, never more than the file holds. It points into bytes, so it
    // must not outlive that string.
    const auto message = [&](size_t size) {
        return std::span(reinterpret_cast<const uint8_t*>(bytes.data()), std::min(size, bytes.size()));
    };
    DhcpLease lease;
    // The stored reply has a lease time but no clock time, so the caller passes when it was
    // obtained, and the expiry is that plus 720.
    ASSERT_TRUE(ParseDhcpcdLease(message(bytes.size()), k2240, lease));
    EXPECT_EQ(Text(lease), Lease("10.66.0.142", "10.66.0.1", k2240, k2240 + 720));

    // Cut inside the options: what came before the cut stands; before them: no lease at all.
    ASSERT_TRUE(ParseDhcpcdLease(message(0xf0 + 9), k2240, lease)); // up to the server id
    // The options start at byte 240, after 236 fixed bytes and the 4-byte cookie. Nine more hold
    // the message type (3) and the server id (6), so the lease time is cut off and the expiry is
    // 0. The lease object is reused, so this also shows that the 720 seconds of the parse before
    // do not linger.
    EXPECT_EQ(Text(lease), Lease("10.66.0.142", "10.66.0.1", k2240, 0));
    for (const size_t cut : {size_t(0), size_t(16), size_t(239)})
        EXPECT_FALSE(ParseDhcpcdLease(message(cut), k2240, lease)) << cut;

    // The first byte tells the direction: 1 is a request, 2 a reply. The rest stays a complete
    // message, so this byte alone must cause the refusal.
    std::string request = bytes;
    request[0] = 1; // a client's request is no lease
    EXPECT_FALSE(ParseDhcpcdLease(std::span(reinterpret_cast<const uint8_t*>(request.data()), request.size()),
                                  k2240, lease));
}

TEST(DhcpLeases, KeyValueLeases)
{
    DhcpLease lease;
    // As with dhcpcd, the start is the time passed in; the file adds a lifetime of 3600 seconds.
    ASSERT_TRUE(ParseKeyValueLease(ReadBytes(DataFile("leases/networkd/5")), k2240, lease));
    EXPECT_EQ(Text(lease), Lease("10.69.0.143", "10.69.0.1", k2240, k2240 + 3600));
    // NetworkManager's own client keeps the address alone.
    ASSERT_TRUE(ParseKeyValueLease(
        ReadBytes(DataFile("leases/NetworkManager/internal-3f1c2e9a-6b1f-4b8e-9a43-6b0f1c2d3e4f-cvN.lease")),
        k2240, lease));
    // The server of the networkd lease just parsed into the same object must be gone, and without
    // a lifetime the expiry is 0, not the start.
    EXPECT_EQ(Text(lease), Lease("10.70.0.44", "0.0.0.0", k2240, 0));
    // Without a usable address there is no lease, even when the lifetime beside it is valid.
    EXPECT_FALSE(ParseKeyValueLease("# This is private data. Do not parse.\nADDRESS=\n", k2240, lease));
    EXPECT_FALSE(ParseKeyValueLease("ADDRESS=10.0.0.999\nLIFETIME=60\n", k2240, lease));
}

// The fixture folders copied, each file written at a time of the test's choosing.
class LeaseFolders : public testing::Test
{
protected:
    // The tests rename, overwrite and delete files, so they work on a copy. Giving all entries the
    // same time makes the clients' files equally old until a test touches one.
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        std::filesystem::copy(DataFile("leases"), m_dir.Path(), std::filesystem::copy_options::recursive);
        m_dirs.dhclient = m_dir.Path() / "dhclient";
        m_dirs.dhcpcd = m_dir.Path() / "dhcpcd";
        m_dirs.networkd = m_dir.Path() / "networkd";
        m_dirs.networkManager = m_dir.Path() / "NetworkManager";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path()))
            Touch(entry.path(), k2240);
    }

    // Sets access and modification time to a whole second, so that one second's difference is
    // enough to order two files.
    static void Touch(const std::filesystem::path& file, int64_t seconds)
    {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
    }

    // The addresses are those the link has at present; a lease for any other address comes back as
    // "none".
    std::string Found(const DhcpLeases& leases, const std::string& name, uint32_t index,
                      const std::vector<uint32_t>& addresses)
    {
        DhcpLease lease;
        return leases.Find(name, index, addresses, lease) ? Text(lease) : "none";
    }

    TempDir m_dir;
    DhcpLeaseDirs m_dirs;
};

TEST_F(LeaseFolders, EachClientsLeaseIsFoundForItsLinkWhileItsAddressIsThere)
{
    // Read once and then queried: changes to the files after this do not show until the next Read.
    const DhcpLeases leases = DhcpLeases::Read(m_dirs);
    // dhclient, the interface's last lease; and dhcpcd's for the same link, written as late.
    EXPECT_EQ(Found(leases, "cvC", 2, {Addr("10.66.0.142")}),
              Lease("10.66.0.142", "10.66.0.1", k2303 - 720, k2303));
    // This lease ran out in 2024, long before its file's time, and is still found: Find goes by
    // link and address, not by expiry.
    EXPECT_EQ(Found(leases, "cvOther", 3, {Addr("10.67.0.5")}),
              Lease("10.67.0.5", "10.67.0.1", kLeapDay - 3600, kLeapDay));
    EXPECT_EQ(Found(leases, "cvE", 4, {Addr("10.68.0.7")}),
              Lease("10.68.0.7", "10.68.0.1", k2250 - 600, k2250));
    // networkd by index, NetworkManager by the name in the file's name.
    EXPECT_EQ(Found(leases, "anything", 5, {Addr("10.69.0.143")}),
              Lease("10.69.0.143", "10.69.0.1", k2240, k2240 + 3600));
    EXPECT_EQ(Found(leases, "cvN", 6, {Addr("10.70.0.44")}), Lease("10.70.0.44", "0.0.0.0", k2240, 0));
    // These 1200 seconds end at k2303 and do not start at the k2240 set on the files, so the times
    // come from the lease's own text.
    EXPECT_EQ(Found(leases, "cvM", 7, {Addr("10.71.0.9")}),
              Lease("10.71.0.9", "10.71.0.1", k2303 - 1200, k2303));

    // Files outlive their clients: a lease whose address the link no longer has is no lease, and
    // one lease is not another link's.
    EXPECT_EQ(Found(leases, "cvC", 2, {Addr("10.66.0.120")}), "none");
    // A link without addresses has no lease, however many files name it.
    EXPECT_EQ(Found(leases, "cvC", 2, {}), "none");
    EXPECT_EQ(Found(leases, "cvN", 6, {Addr("10.69.0.143")}), "none");
    // Index 5 has networkd's lease and cvOther has dhclient's, but neither is for this address,
    // which belongs to cvC's.
    EXPECT_EQ(Found(leases, "cvOther", 5, {Addr("10.66.0.142")}), "none");
}

TEST_F(LeaseFolders, TheLeaseWrittenLastWins)
{
    // dhcpcd's file for cvC written after dhclient's: its lease, with its file's time.
    Touch(m_dirs.dhcpcd / "cvC.lease", k2250);
    DhcpLeases leases = DhcpLeases::Read(m_dirs);
    // The file's time decides, not the start of the lease: dhcpcd's start k2250 is 68 seconds
    // earlier than dhclient's k2303 - 720, yet dhcpcd wins because its file is newer.
    EXPECT_EQ(Found(leases, "cvC", 2, {Addr("10.66.0.142")}),
              Lease("10.66.0.142", "10.66.0.1", k2250, k2250 + 720));
    Touch(m_dirs.dhclient / "dhclient.leases", k2250 + 1);
    // The new file time has no effect on the leases already read, so the folders are read again.
    leases = DhcpLeases::Read(m_dirs);
    EXPECT_EQ(Found(leases, "cvC", 2, {Addr("10.66.0.142")}),
              Lease("10.66.0.142", "10.66.0.1", k2303 - 720, k2303));
}

TEST_F(LeaseFolders, DhcpcdNamesCarryTheNetworkAfterTheLink)
{
    // Renaming keeps the modification time, so the lease still starts at k2240 below.
    std::filesystem::rename(m_dirs.dhcpcd / "cvC.lease", m_dirs.dhcpcd / "wlan0-Home-Net.lease");
    // The copy has the same bytes, so nothing but its lease6 ending marks it as not an IPv4 lease.
    std::filesystem::copy_file(m_dirs.dhcpcd / "wlan0-Home-Net.lease", m_dirs.dhcpcd / "wlan0.lease6");
    const DhcpLeases leases = DhcpLeases::Read(m_dirs);
    const std::vector<uint32_t> addresses = {Addr("10.66.0.142")};
    EXPECT_EQ(Found(leases, "wlan0", 8, addresses), Lease("10.66.0.142", "10.66.0.1", k2240, k2240 + 720));
    // The link name must end at a dash or at the ending: "wlan" is merely the start of "wlan0".
    EXPECT_EQ(Found(leases, "wlan", 9, addresses), "none");
    // Link names may hold dashes themselves, so wlan0-Home-Net can be network Home-Net on wlan0 or
    // network Net on wlan0-Home. Both readings are accepted, and the address check tells them
    // apart.
    EXPECT_EQ(Found(leases, "wlan0-Home", 10, addresses),
              Lease("10.66.0.142", "10.66.0.1", k2240, k2240 + 720));
}

TEST_F(LeaseFolders, MissingFoldersAndBadFilesGiveNoLease)
{
    // Garbage in every client's place, and folders and files where leases should be.
    WriteBytes(m_dirs.dhclient / "dhclient.leases", std::string(100000, '{'));
    // Seven bytes are far short of the 240 that a stored reply needs before its options.
    WriteBytes(m_dirs.dhcpcd / "cvC.lease", "lease {");
    // The file has to go first, since a directory cannot be created under a name that is taken.
    std::filesystem::remove(m_dirs.networkd / "5");
    std::filesystem::create_directory(m_dirs.networkd / "5");
    // The content is valid; it is the name that is refused, as interface indexes start at 1.
    WriteBytes(m_dirs.networkd / "0", "ADDRESS=10.69.0.143\n");
    WriteBytes(m_dirs.networkManager / "internal-short-cvN.lease", "ADDRESS=10.70.0.45\n");
    DhcpLeases leases = DhcpLeases::Read(m_dirs);
    EXPECT_EQ(Found(leases, "cvC", 2, {Addr("10.66.0.142")}), "none");
    EXPECT_EQ(Found(leases, "x", 5, {Addr("10.69.0.143")}), "none");
    EXPECT_EQ(Found(leases, "x", 0, {Addr("10.69.0.143")}), "none");
    EXPECT_EQ(Found(leases, "cvN", 6, {Addr("10.70.0.45")}), "none");

    std::filesystem::remove_all(m_dir.Path());
    leases = DhcpLeases::Read(m_dirs);
    // Looks at the entries themselves, because Find would also answer "none" if leases of other
    // links were left.
    EXPECT_TRUE(leases.Entries().empty());
}

} // namespace
} // namespace corvale
