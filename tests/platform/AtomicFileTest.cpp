// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AtomicFile.h"

#include "platform/BoundedChild.h"
#include "platform/TempDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::RunBounded;
using test::WriteBytes;

// Checks that reading accepts only regular files within a size limit, and that an atomic write
// either replaces the whole file or leaves the old one as it was. kOddFiles lists the kinds of
// path that must be refused, each with its maker and the errno expected from both reading and
// writing. Tests that could hang, change user or mount something run in a bounded child process,
// which collects its complaints in a report string; the parent expects the child to have finished
// with an empty report. TempFiles looks for leftovers after the writes.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Takes an errno value as the file functions return it, not the global errno.
std::string ErrorName(int rc)
{
    return rc == 0 ? "0" : std::string(std::strerror(rc));
}

// Looks at the one directory only, not below it, so callers pass the directory that holds the
// target.
std::vector<std::string> TempFiles(const fs::path& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

// A path of each kind that is no regular file, made in dir; what reading or replacing it answers.
struct OddFile
{
    const char* name;
    // The same errno is expected from ReadRegularFile and from WriteFileAtomically.
    int expected;
    // Returns false where this kind cannot be made, for example for lack of rights.
    bool (*make)(const fs::path& path);
};

bool MakeFifo(const fs::path& p)
{
    return ::mkfifo(p.c_str(), 0600) == 0;
}
bool MakeDir(const fs::path& p)
{
    return ::mkdir(p.c_str(), 0700) == 0;
}
bool MakeDevice(const fs::path& p)
{
    return test::MakeZeroDevice(p.string());
}
bool MakeSocket(const fs::path& p)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zeroed and the last byte is never copied to, so the path stays null-terminated.
    std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
    // bind creates the socket file at the path, and listen makes it ready to take connections.
    const bool bound =
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 1) == 0;
    return bound; // the socket stays open, so that a connect would be accepted
}
// The fifo gets its own name next to the link. The link itself is no fifo, so refusing it with
// ENOTSUP means that the kind of its target was looked at.
bool MakeLinkToFifo(const fs::path& p)
{
    return MakeFifo(p.string() + ".target") && ::symlink((p.string() + ".target").c_str(), p.c_str()) == 0;
}

const OddFile kOddFiles[] = {
    {"fifo", ENOTSUP, MakeFifo},
    {"directory", EISDIR, MakeDir},
    {"zero device", ENOTSUP, MakeDevice},
    {"socket", ENOTSUP, MakeSocket},
    {"link to a fifo", ENOTSUP, MakeLinkToFifo},
};

// lstat does not follow links, so a link counts as a link. A missing path gives 0, which equals
// none of the file types.
mode_t KindOf(const fs::path& p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

class AtomicFileTest : public ::testing::Test
{
protected:
    fs::path Path(const std::string& name) const { return m_dir.Path() / name; }

    // gtest builds a new fixture object for each test, so each one starts in a directory of its
    // own.
    test::TempDir m_dir;
};

TEST_F(AtomicFileTest, OnlyRegularFilesAreReadAndOpeningNeverWaits)
{
    // Opening a fifo without a writer normally blocks. In a bounded child such a wait shows as an
    // unfinished child instead of hanging the test program.
    const test::ChildResult child = RunBounded(10, [&](std::string& report) {
        for (const OddFile& odd : kOddFiles) {
            const fs::path p = Path(std::string("read ") + odd.name);
            if (!odd.make(p)) {
                // A kind that cannot be made fails this test, as the report has to stay empty; the
                // test for writing passes over it instead.
                report += std::string(odd.name) + ": cannot be made here; ";
                continue;
            }
            // Filled beforehand, so the check below also proves that a refused read empties the
            // caller's string.
            std::string text = "old";
            const int rc = ReadRegularFile(p, text);
            if (rc != odd.expected || !text.empty())
                report += std::string(odd.name) + ": " + ErrorName(rc) + "; ";
        }
        // The system's own zero device, which grows without end when it is read.
        std::string text;
        if (const int rc = ReadRegularFile("/dev/zero", text); rc != ENOTSUP)
            report += "/dev/zero: " + ErrorName(rc) + "; ";
        if (const int rc = ReadRegularFile(Path("missing"), text); rc != ENOENT)
            report += "missing: " + ErrorName(rc) + "; ";
    });
    ASSERT_TRUE(child.finished) << child.Describe();
    EXPECT_EQ(child.report, "");
}

TEST_F(AtomicFileTest, ReadingStopsAtTheSizeLimit)
{
    WriteBytes(Path("ten"), "0123456789");
    std::string text;
    FileStamp stamp;
    // The limit is inclusive: ten bytes pass with a limit of 10 and give EFBIG with a limit of 9.
    EXPECT_EQ(ReadRegularFile(Path("ten"), text, &stamp, nullptr, 10), 0);
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(stamp.size, 10);
    EXPECT_EQ(ReadRegularFile(Path("ten"), text, &stamp, nullptr, 9), EFBIG);
    EXPECT_TRUE(text.empty());
    // The first read filled the stamp, so this shows that the failed one reset it.
    EXPECT_FALSE(stamp.exists);

    // One byte over the real limit, sparse: nothing of it is on the disk or read into memory.
    const int fd = ::open(Path("huge").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate extends the file to its new length as a hole, without writing any data.
    ASSERT_EQ(::ftruncate(fd, kMaxReadSize + 1), 0);
    ::close(fd);
    EXPECT_EQ(ReadRegularFile(Path("huge"), text), EFBIG);
}

TEST_F(AtomicFileTest, KernelFilesAreReadToTheirEndThoughTheirSizeShowsAsNothing)
{
    // /proc/self/smaps shows size 0 and holds several pages (one block of lines per mapping), far
    // more than one read of a page gives.
    std::string text;
    ASSERT_EQ(ReadKernelFile("/proc/self/smaps", text, kMaxReadSize), 0);
    // 3 * 4096 is 12288 bytes, more than three pages.
    EXPECT_GT(text.size(), 3 * 4096u);
    // A final newline and the stack's mapping, which is listed late, show that the text was read
    // on to its end.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_NE(text.find("[stack]"), std::string::npos);

    EXPECT_EQ(ReadKernelFile("/proc/self/smaps", text, 100), EFBIG);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(ReadKernelFile(Path("missing"), text, 100), ENOENT);
}

TEST_F(AtomicFileTest, ReplacingKeepsTheOldFilesModeAndOwner)
{
    // Only root may give a file away, and the kept owner can be told from the writer only when the
    // two differ.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const fs::path p = Path("kept");
    WriteBytes(p, "old");
    ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    struct stat before, after;
    ASSERT_EQ(::stat(p.c_str(), &before), 0);

    ASSERT_EQ(WriteFileAtomically(p, "new contents"), 0);
    ASSERT_EQ(::stat(p.c_str(), &after), 0);
    EXPECT_EQ(ReadBytes(p), "new contents");
    // A new inode number shows that another file was put under the name; writing in place would
    // have kept it.
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNogroup);
    // The mask drops the file type and keeps the permission bits together with the set-id and
    // sticky bits.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_TRUE(TempFiles(m_dir.Path()).empty());
}

TEST_F(AtomicFileTest, NewFilesTakeTheUmaskOrTheDirectorysOwnerWhenAsked)
{
    // Set to a known value for the two writes, since the expected modes depend on it: 0666 without
    // 022 is 0644, while 0600 has none of those bits and stays 0600.
    const mode_t oldMask = ::umask(022);
    ASSERT_EQ(WriteFileAtomically(Path("plain"), "x"), 0);
    AtomicWriteOptions privateFile;
    privateFile.newFileMode = 0600;
    ASSERT_EQ(WriteFileAtomically(Path("private"), "x", privateFile), 0);
    ::umask(oldMask);
    struct stat st;
    ASSERT_EQ(::stat(Path("plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    ASSERT_EQ(::stat(Path("private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    if (::geteuid() != 0)
        GTEST_SKIP() << "a directory of another user needs root";
    const fs::path home = Path("home");
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), kNobody, kNogroup), 0);
    // Copied from privateFile, so the two writes below differ only in whether the directory's
    // owner is taken over.
    AtomicWriteOptions users = privateFile;
    users.newFileTakesDirectoryOwner = true;
    ASSERT_EQ(WriteFileAtomically(home / "theirs", "x", users), 0);
    ASSERT_EQ(WriteFileAtomically(home / "mine", "x", privateFile), 0);
    ASSERT_EQ(::stat((home / "theirs").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNogroup);
    ASSERT_EQ(::stat((home / "mine").c_str(), &st), 0);
    // Without the option the file belongs to the writer, who is root here, even though the
    // directory is nobody's.
    EXPECT_EQ(st.st_uid, 0u);
}

TEST_F(AtomicFileTest, TargetsThatAreNoRegularFileAreLeftAlone)
{
    const test::ChildResult child = RunBounded(10, [&](std::string& report) {
        for (const OddFile& odd : kOddFiles) {
            const fs::path p = Path(std::string("write ") + odd.name);
            if (!odd.make(p))
                continue;
            // Remembered before the write: a refusal with the right errno is not enough, the path
            // must also still be of the same kind afterwards.
            const mode_t kind = KindOf(p);
            if (const int rc = WriteFileAtomically(p, "text"); rc != odd.expected)
                report += std::string(odd.name) + ": " + ErrorName(rc) + "; ";
            if (KindOf(p) != kind)
                report += std::string(odd.name) + " was replaced; ";
        }
        struct stat st;
        const fs::path device = Path("write zero device");
        // The kind alone would miss one device swapped for another, so the numbers are compared
        // too; 1, 5 is the zero device on Linux. Where the node could not be made lstat fails and
        // nothing is checked.
        if (::lstat(device.c_str(), &st) == 0 && (!S_ISCHR(st.st_mode) || st.st_rdev != makedev(1, 5)))
            report += "the device node changed; ";
        if (!TempFiles(m_dir.Path()).empty())
            report += "temporary files left; ";
    });
    ASSERT_TRUE(child.finished) << child.Describe();
    EXPECT_EQ(child.report, "");
}

TEST_F(AtomicFileTest, ALinkIsReplacedAndWhatItNamesIsNotWritten)
{
    const fs::path elsewhere = Path("elsewhere");
    fs::create_directories(elsewhere);
    WriteBytes(elsewhere / "target", "theirs");
    const fs::path link = Path("link");
    ASSERT_EQ(::symlink((elsewhere / "target").c_str(), link.c_str()), 0);

    ASSERT_EQ(WriteFileAtomically(link, "mine"), 0);
    // KindOf does not follow links, so this says that the link itself has become a regular file.
    EXPECT_EQ(KindOf(link), mode_t(S_IFREG));
    EXPECT_EQ(ReadBytes(link), "mine");
    EXPECT_EQ(ReadBytes(elsewhere / "target"), "theirs");
}

TEST_F(AtomicFileTest, AFileOfAnotherUserIsNotTakenOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    // A directory both may write to, a file of root's that the other user may write.
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    const fs::path shared = Path("shared");
    fs::create_directories(shared);
    // Anyone may create and rename files here, so the EPERM expected below is not the directory's
    // doing; the new file "own" that the same user writes beside it shows this.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const fs::path file = shared / "roots";
    WriteBytes(file, "root's");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);

    const test::ChildResult child = RunBounded(10, [&](std::string& report) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. Both happen in the child, so the parent stays root for the checks that follow.
        if (::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) {
            report = "setuid failed";
            return;
        }
        if (const int rc = WriteFileAtomically(file, "nobody's"); rc != EPERM)
            report += "replacing root's file: " + ErrorName(rc) + "; ";
        if (const int rc = WriteFileAtomically(shared / "own", "nobody's"); rc != 0)
            report += "a new file: " + ErrorName(rc) + "; ";
    });
    ASSERT_TRUE(child.finished) << child.Describe();
    EXPECT_EQ(child.report, "");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(ReadBytes(file), "root's");
    EXPECT_EQ(TempFiles(shared), std::vector<std::string>{});
}

TEST_F(AtomicFileTest, AFullDiskLeavesTheOldFile)
{
    const fs::path disk = Path("disk");
    fs::create_directories(disk);
    const test::ChildResult child = RunBounded(20, [&](std::string& report) {
        // A skip cannot be declared from within the child, so the reason travels in the report
        // behind a "skip: " prefix that the parent looks for.
        if (const std::string why = test::MountPrivateTmpfs(disk.string(), "64k"); !why.empty()) {
            report = "skip: " + why;
            return;
        }
        const fs::path p = disk / "file";
        if (WriteFileAtomically(p, "old") != 0) {
            report = "the first write failed";
            return;
        }
        // 256 * 1024 is 262144 bytes on a file system of 64k (65536), so the space runs out while
        // the new contents are being written.
        if (const int rc = WriteFileAtomically(p, std::string(256 * 1024, 'n')); rc != ENOSPC)
            report += "an oversized write: " + ErrorName(rc) + "; ";
        // Checked in the child, where the small file system is mounted.
        if (ReadBytes(p) != "old")
            report += "the old file changed; ";
        if (!TempFiles(disk).empty())
            report += "temporary files left; ";
    });
    ASSERT_TRUE(child.finished) << child.Describe();
    if (child.report.starts_with("skip: "))
        GTEST_SKIP() << child.report;
    EXPECT_EQ(child.report, "");
}

} // namespace
} // namespace corvale
