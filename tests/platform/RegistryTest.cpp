// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#include "platform/AtomicFile.h"
#include "platform/BoundedChild.h"
#include "platform/RegFile.h"
#include "platform/TempDir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using test::DataFile;
using test::ReadBytes;
using test::WriteBytes;

// Exercises Registry, which keeps a hive in a file, on real files in a temporary directory. Tests
// often write through one instance and then read through a new one or look at the file itself,
// since a value that could not be saved stays in memory and the writing instance would hide the
// loss. Forked processes play concurrent and killed writers, RunBounded children take the cases
// that might block or that change user or mounts, and FailureLog records what the failure handler
// is told. Children answer with a text or an exit status, because a failed gtest check in a forked
// process does not reach the parent.
const std::string kKey = "Software\\Brimwell\\Corvale\\";
// Paths are given without the HKEY_CURRENT_USER that the file puts in front. The trailing
// backslash is accepted and does not become part of the key.
const std::string kConnKey = "Software\\Brimwell\\Corvale\\Connections\\";

// Adds no terminating NUL, so a stored "ab" has a length of 2.
std::vector<uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

// Returns SetValue's result, 0 or an errno value. Since the type defaults to REG_BINARY, values
// set without one appear in the file as hex:.
int Set(Registry& reg, const std::string& key, const std::string& name, const std::vector<uint8_t>& data,
        uint32_t type = REG_BINARY)
{
    return reg.SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size()));
}

// The value's data, or the error as text, so that failures read well.
std::string Get(Registry& reg, const std::string& key, const std::string& name, uint32_t* type = nullptr)
{
    // 64 KiB is more than the largest value stored in these tests, 16 KiB, so Get does not run
    // into ENOSPC.
    std::vector<uint8_t> buf(1 << 16);
    uint32_t size = static_cast<uint32_t>(buf.size());
    // Tests recognise a failure by this prefix, so a test value should not begin with "error".
    if (int rc = reg.QueryValue(key, name, type, buf.data(), &size); rc != 0)
        return std::string("error ") + std::strerror(rc);
    // On success size holds the value's length; the zeros behind it in the buffer are cut off.
    return std::string(buf.begin(), buf.begin() + size);
}

// The directory must exist, or directory_iterator throws. An empty prefix matches each entry.
std::vector<fs::path> FilesLike(const fs::path& dir, const std::string& prefix)
{
    std::vector<fs::path> found;
    // Searching backwards from position 0 can match only at the start of the name.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

// Gives each test a temporary directory of its own, with the hive two levels below it. Neither
// level exists at first, so a test can see whether Registry makes them; tests that plant files
// there create the directories themselves.
class RegistryTest : public ::testing::Test
{
protected:
    fs::path Dir() const { return m_dir.Path() / "config" / "corvale"; }
    fs::path Hive() const { return Dir() / "registry.reg"; }

    test::TempDir m_dir;
};

TEST_F(RegistryTest, FirstWriteMakesAPrivateHive)
{
    Registry reg(Hive());
    uint32_t size = 4;
    uint8_t buf[4];
    // A hive that does not exist yet reads as one without the value, not as a broken one.
    EXPECT_EQ(reg.QueryValue(kKey, "MainFrame.LastView", nullptr, buf, &size), ENOENT);
    EXPECT_FALSE(fs::exists(Dir())) << "a read creates nothing";

    ASSERT_EQ(Set(reg, kConnKey, "General.TCP", {1}), 0);
    struct stat st;
    ASSERT_EQ(::stat(Dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The parent was made by the same write, so it has to be private too, not only the last
    // directory.
    ASSERT_EQ(::stat(Dir().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(Hive().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The lock is a file of its own: the hive is replaced by a rename, and a lock held on the hive
    // itself would stay with the old file.
    EXPECT_TRUE(fs::exists(Hive().string() + ".lock"));

    // Compares the whole file: the parents get sections of their own though they hold no values,
    // and a blank line closes each section.
    EXPECT_EQ(ReadBytes(Hive()), "REGEDIT4\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software]\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Brimwell]\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Brimwell\\Corvale]\r\n\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Brimwell\\Corvale\\Connections]\r\n"
                                 "\"General.TCP\"=hex:01\r\n\r\n");
}

TEST_F(RegistryTest, ValuesBehaveAsInTheRegistry)
{
    Registry reg(Hive());
    uint32_t type = 0;

    // Whole-value replace, with the new type.
    ASSERT_EQ(Set(reg, kKey, "V", Bytes("12345678")), 0);
    ASSERT_EQ(Set(reg, kKey, "V", Bytes("ab"), REG_SZ), 0);
    EXPECT_EQ(Get(reg, kKey, "V", &type), "ab");
    EXPECT_EQ(type, REG_SZ);

    // A buffer too small: ENOSPC with the length, the buffer untouched.
    uint8_t small = 0x5a;
    uint32_t size = 1;
    EXPECT_EQ(reg.QueryValue(kKey, "V", nullptr, &small, &size), ENOSPC);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(small, 0x5a);
    // A larger buffer: only the value's bytes are touched.
    uint8_t big[4] = {9, 9, 9, 9};
    size = 4;
    EXPECT_EQ(reg.QueryValue(kKey, "V", nullptr, big, &size), 0);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(big[2], 9);
    // Without a buffer: the length.
    size = 0;
    // A null buffer only asks for the length, so a size of 0 on entry is no error here, unlike the
    // buffer that was too small above.
    EXPECT_EQ(reg.QueryValue(kKey, "V", &type, nullptr, &size), 0);
    EXPECT_EQ(size, 2u);

    // Names and keys without regard to case; the first spelling is kept.
    ASSERT_EQ(Set(reg, kKey, "v", Bytes("x")), 0);
    EXPECT_EQ(Get(reg, "SOFTWARE\\brimwell\\CORVALE", "V"), "x");
    // The value was set as v, but the file still says V. Byte 78 is the x, and hex: shows that the
    // type went back from REG_SZ to REG_BINARY.
    EXPECT_NE(ReadBytes(Hive()).find("\"V\"=hex:78"), std::string::npos);

    // The default value.
    ASSERT_EQ(Set(reg, kKey, "", Bytes("def"), REG_SZ), 0);
    EXPECT_EQ(Get(reg, kKey, ""), "def");
    EXPECT_NE(ReadBytes(Hive()).find("@=\"def\""), std::string::npos);

    // Deleting.
    EXPECT_EQ(reg.DeleteValue(kKey, "V"), 0);
    EXPECT_EQ(Get(reg, kKey, "V"), std::string("error ") + std::strerror(ENOENT));
    EXPECT_EQ(reg.DeleteValue(kKey, "V"), ENOENT);
    // A missing key gives the same error as a missing value.
    EXPECT_EQ(reg.DeleteValue("Software\\Nowhere", "V"), ENOENT);

    // Names the file cannot hold.
    EXPECT_EQ(Set(reg, kKey, "two\nlines", {1}), EINVAL);
    EXPECT_EQ(Set(reg, "Software\\a\r", "x", {1}), EINVAL);
    EXPECT_EQ(Set(reg, "Software\\\\Empty part", "x", {1}), EINVAL);
    // The explicit length of 10 keeps the NUL and the text behind it; without it the name would be
    // the valid "nul".
    EXPECT_EQ(Set(reg, kKey, std::string("nul\0inside", 10), {1}), EINVAL);
}

TEST_F(RegistryTest, KeysAreMadeWithTheirParents)
{
    Registry reg(Hive());
    // Starts at 99 so that the 0 expected below must have come from the call.
    uint32_t longest = 99;
    EXPECT_EQ(reg.QueryMaxValueLength(kKey, &longest), ENOENT);
    ASSERT_EQ(reg.CreateKey(kConnKey), 0);
    EXPECT_EQ(reg.QueryMaxValueLength(kConnKey, &longest), 0);
    EXPECT_EQ(longest, 0u);
    // Succeeds only because making kConnKey has made its parents as well.
    EXPECT_EQ(reg.QueryMaxValueLength("Software\\Brimwell", &longest), 0);

    ASSERT_EQ(Set(reg, kKey, "Short", {1}), 0);
    ASSERT_EQ(Set(reg, kKey, "Long", std::vector<uint8_t>(72)), 0);
    ASSERT_EQ(Set(reg, kKey, "Text", Bytes("0123456789"), REG_SZ), 0);
    // The 500 bytes belong to a subkey and must not count for kKey, whose longest value stays 72.
    ASSERT_EQ(Set(reg, kConnKey, "Longer elsewhere", std::vector<uint8_t>(500)), 0);
    EXPECT_EQ(reg.QueryMaxValueLength(kKey, &longest), 0);
    EXPECT_EQ(longest, 72u);

    // Opening an existing key writes nothing.
    const std::string before = ReadBytes(Hive());
    struct stat st1, st2;
    ::stat(Hive().c_str(), &st1);
    ASSERT_EQ(reg.CreateKey("software\\BRIMWELL\\corvale\\connections"), 0);
    ::stat(Hive().c_str(), &st2);
    // A rewrite puts a new file in place of the old one, so the unchanged inode shows that nothing
    // was written; equal text alone would not.
    EXPECT_EQ(st1.st_ino, st2.st_ino);
    EXPECT_EQ(ReadBytes(Hive()), before);
}

TEST_F(RegistryTest, InstancesSeeEachOthersWrites)
{
    // Two instances on one file, each with its own parse of it, stand for two running programs.
    Registry a(Hive()), b(Hive());
    ASSERT_EQ(Set(a, kKey, "X", {1}), 0);
    EXPECT_EQ(Get(b, kKey, "X"), "\x01");
    ASSERT_EQ(Set(b, kKey, "X", {2}), 0);
    EXPECT_EQ(Get(a, kKey, "X"), "\x02");
    // a's cached parse is stale here; its write must still keep b's value.
    ASSERT_EQ(Set(b, kKey, "Y", {3}), 0);
    ASSERT_EQ(Set(a, kKey, "Z", {4}), 0);
    Registry c(Hive());
    EXPECT_EQ(Get(c, kKey, "X"), "\x02");
    EXPECT_EQ(Get(c, kKey, "Y"), "\x03");
    EXPECT_EQ(Get(c, kKey, "Z"), "\x04");

    // An edit made with a text editor is seen as well.
    Get(a, kKey, "X");
    std::string text = ReadBytes(Hive());
    // Appended directly, without the lock or a rename, the way another program might do it.
    text += "[HKEY_CURRENT_USER\\Software\\Brimwell\\Corvale\\Ping]\r\n\"Timeout\"=dword:000003e8\r\n";
    WriteBytes(Hive(), text);
    // The dword 3e8 is 1000, stored as e8 03 00 00; the length of 4 keeps the two zero bytes in
    // the expected string.
    EXPECT_EQ(Get(a, "Software\\Brimwell\\Corvale\\Ping", "Timeout"), std::string("\xe8\x03\0\0", 4));
}

TEST_F(RegistryTest, HandWrittenHiveIsReadAndKept)
{
    fs::create_directories(Dir());
    fs::copy_file(DataFile("registry/HandWritten.reg"), Hive());
    Registry reg(Hive());
    EXPECT_EQ(Get(reg, kConnKey, "General.Refresh Time"), std::string("\x05\0\0\0", 4));
    EXPECT_EQ(Get(reg, kConnKey, "Sound"), "C:\\Sounds\\alarm.wav");
    EXPECT_EQ(Get(reg, kConnKey, ""), "the default");

    // This write puts the whole hand-written file into canonical form, so the values it did not
    // touch are read again below through a new instance.
    ASSERT_EQ(Set(reg, kConnKey, "General.UDP", {1}), 0);
    EXPECT_TRUE(FilesLike(Dir(), "registry.reg.broken-").empty()) << "the file was not broken";
    RegParseResult r = ParseRegFile(ReadBytes(Hive()));
    EXPECT_FALSE(r.damaged);
    Registry other(Hive());
    EXPECT_EQ(Get(other, kConnKey, "Color.TCP text"), std::string("\xff\0\0\0", 4));
    EXPECT_EQ(Get(other, "Software\\Brimwell\\Corvale\\Ping", "Name with \"quotes\" and \\"), "x");
}

// One damaged hive file. The name becomes part of the test's name, and an empty keptName means
// that no value is expected to survive.
struct BrokenHive
{
    std::string name;
    std::string bytes;
    std::string keptKey, keptName; // a value that reads before and after the repair
};

// Runs when gtest registers the parameterised tests, not when they run, so the fixture files must
// be readable by then.
std::vector<BrokenHive> BrokenHives()
{
    std::vector<BrokenHive> hives = {
        {"Truncated", ReadBytes(DataFile("registry/BrokenTruncated.reg")), kKey, "MainFrame.LastView"},
        {"Garbage", ReadBytes(DataFile("registry/BrokenGarbage.reg")), kKey, "Option.Device ID"},
        {"NoHeader", ReadBytes(DataFile("registry/BrokenNoHeader.reg")),
         "Software\\Brimwell\\Corvale\\System", "General.Auto Refresh"},
    };
    // The fixed seed makes the 3000 bytes of noise the same in each run and each process.
    std::mt19937 rng(5);
    std::string binary(3000, '\0');
    for (char& c : binary)
        c = static_cast<char>(rng());
    hives.push_back({"Binary", binary, "", ""});
    return hives;
}

// Adds the parameter through WithParamInterface because RegistryTest already derives from
// testing::Test, which TestWithParam would bring in a second time.
class RegistryBrokenHive : public RegistryTest, public ::testing::WithParamInterface<BrokenHive>
{
};

TEST_P(RegistryBrokenHive, IsCopiedBeforeItIsRewritten)
{
    const BrokenHive& broken = GetParam();
    fs::create_directories(Dir());
    WriteBytes(Hive(), broken.bytes);
    Registry reg(Hive());
    if (!broken.keptName.empty()) {
        // Only asks that the value can be read: a result that begins with "error" is a failure,
        // any other content will do.
        EXPECT_NE(Get(reg, broken.keptKey, broken.keptName).rfind("error", 0), 0u);
    }
    EXPECT_TRUE(FilesLike(Dir(), "registry.reg.broken-").empty()) << "reading makes no copy";

    // A rewrite would drop whatever the parser could not read, so the copy has to be made by this
    // first write.
    ASSERT_EQ(Set(reg, kKey, "New", {7}), 0);
    auto copies = FilesLike(Dir(), "registry.reg.broken-");
    ASSERT_EQ(copies.size(), 1u);
    // The copy must equal the broken file byte for byte, including what could not be parsed.
    EXPECT_EQ(ReadBytes(copies[0]), broken.bytes);
    struct stat st;
    ASSERT_EQ(::stat(copies[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_FALSE(ParseRegFile(ReadBytes(Hive())).damaged);
    // A new instance reads the repaired file; reg could answer from memory.
    Registry fresh(Hive());
    EXPECT_EQ(Get(fresh, kKey, "New"), "\x07");
    if (!broken.keptName.empty()) {
        EXPECT_NE(Get(fresh, broken.keptKey, broken.keptName).rfind("error", 0), 0u);
    }

    ASSERT_EQ(Set(fresh, kKey, "Newer", {8}), 0);
    EXPECT_EQ(FilesLike(Dir(), "registry.reg.broken-").size(), 1u) << "the repaired hive needs no copy";
}

INSTANTIATE_TEST_SUITE_P(Inputs, RegistryBrokenHive, ::testing::ValuesIn(BrokenHives()),
                         [](const auto& info) { return info.param.name; });

// Waits for a child and tells whether it ended with status 0.
bool ChildSucceeded(pid_t pid)
{
    int status = 0;
    // A child killed by a signal has no exit status, so WIFEXITED has to be asked first.
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing)
{
    constexpr int kProcesses = 4;
    constexpr uint32_t kValues = 60;
    {
        // Makes the hive before the race starts; the block ends this instance before the processes
        // are forked.
        Registry seed(Hive());
        ASSERT_EQ(Set(seed, kKey, "Seed", {1}), 0);
    }
    // A starting gate: nothing is ever written to this pipe. The children wait in read until the
    // last write end is closed, which lets them all go at once.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            char go;
            // Returns 0 at end of file, once no process holds the write end any more. Each child
            // therefore closes its own copy first, or it would wait for itself.
            if (::read(start[0], &go, 1) != 0)
                ::_exit(3);
            Registry reg(Hive());
            // Half of each process's values go to a key of its own, half to a shared one.
            for (uint32_t i = 0; i < kValues; ++i) {
                const std::string key = i % 2 ? kKey + "P" + std::to_string(p) : kConnKey;
                const std::string name = "P" + std::to_string(p) + ".V" + std::to_string(i);
                // Tells process and index apart in the data: value 7 of process 2 is 2007, so a
                // mix-up shows as well as a loss.
                uint32_t data = static_cast<uint32_t>(p) * 1000 + i;
                // The child leaves by _exit, which runs neither the fixture's destructors nor exit
                // handlers and so does not remove the directory the others still use.
                if (reg.SetValue(key, name, REG_DWORD, &data, 4) != 0)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]); // every child starts now
    // Every child is waited for before the file is read, so the checks below see the final hive.
    for (pid_t pid : children)
        EXPECT_TRUE(ChildSucceeded(pid));

    Registry reg(Hive());
    for (int p = 0; p < kProcesses; ++p) {
        for (uint32_t i = 0; i < kValues; ++i) {
            const std::string key = i % 2 ? kKey + "P" + std::to_string(p) : kConnKey;
            const std::string name = "P" + std::to_string(p) + ".V" + std::to_string(i);
            uint32_t data = 0, size = 4;
            // ASSERT stops at the first lost value; the same key and name rule as in the children
            // must be used here.
            ASSERT_EQ(reg.QueryValue(key, name, nullptr, &data, &size), 0) << name;
            EXPECT_EQ(data, static_cast<uint32_t>(p) * 1000 + i);
        }
    }
    EXPECT_EQ(Get(reg, kKey, "Seed"), "\x01");
    EXPECT_FALSE(ParseRegFile(ReadBytes(Hive())).damaged);
    // After all writers have ended, no temporary file may remain, and no reader may have taken a
    // half-written hive for a broken one.
    EXPECT_TRUE(FilesLike(Dir(), "registry.reg.tmp-").empty());
    EXPECT_TRUE(FilesLike(Dir(), "registry.reg.broken-").empty());
}

TEST_F(RegistryTest, LeftoverTempFileChangesNothing)
{
    Registry reg(Hive());
    ASSERT_EQ(Set(reg, kKey, "A", {1}), 0);
    // What a writer killed before its rename leaves: half a file beside the hive.
    const std::string hive = ReadBytes(Hive());
    WriteBytes(Dir() / "registry.reg.tmp-Ab12Cd", hive.substr(0, hive.size() / 2));

    Registry other(Hive());
    EXPECT_EQ(Get(other, kKey, "A"), "\x01");
    ASSERT_EQ(Set(other, kKey, "B", {2}), 0);
    // The next write clears the leftover away, even though another writer had made it.
    EXPECT_TRUE(FilesLike(Dir(), "registry.reg.tmp-").empty());
    // The older instance must also see the write of the newer one, and not the half file.
    EXPECT_EQ(Get(reg, kKey, "A"), "\x01");
    EXPECT_EQ(Get(reg, kKey, "B"), "\x02");
}

TEST_F(RegistryTest, KilledWriterLeavesAReadableHive)
{
    std::mt19937 rng(11);
    uint32_t confirmed = 0; // every value the killed writers reported as written
    for (int round = 0; round < 6; ++round) {
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(progress[0]);
            Registry reg(Hive());
            // Values of 4 KiB make the hive grow with each write, so the kill has a better chance
            // of falling into the middle of one.
            const std::vector<uint8_t> bulk(4096, static_cast<uint8_t>(round));
            // Has no end of its own: the child stops only by the kill or by a failure. Starting at
            // confirmed makes each round add new names instead of writing the proven ones again.
            for (uint32_t n = confirmed;; ++n) {
                if (Set(reg, kKey, "K" + std::to_string(n), bulk) != 0)
                    ::_exit(1);
                // Reported only after SetValue has returned, so a number in the pipe stands for a
                // finished write. The value being written at the kill may be in the file or not,
                // and no check depends on it.
                if (::write(progress[1], &n, sizeof n) != sizeof n)
                    ::_exit(2);
            }
        }
        ::close(progress[1]);
        // Let it get some writes done, then kill it wherever it is.
        const uint32_t target = confirmed + 3 + rng() % 10;
        uint32_t n = 0;
        while (::read(progress[0], &n, sizeof n) == sizeof n && n < target) {
        }
        ::kill(pid, SIGKILL);
        // Numbers sent before the kill are still in the pipe, so it is read to its end. Such small
        // pipe writes are atomic, so no number is cut in half, and n keeps the last one received.
        while (::read(progress[0], &n, sizeof n) == sizeof n) {
        }
        ::close(progress[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Any other end means that SetValue or the pipe failed before the kill came.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << status;
        // The numbers start at 0, so if the last one received is 7, then K0 to K7 are in the file
        // and confirmed is 8.
        confirmed = n + 1;

        const std::string text = ReadBytes(Hive());
        // Whatever the moment of the kill, the hive must be a complete one, either from before the
        // interrupted write or from after it.
        ASSERT_FALSE(ParseRegFile(text).damaged) << "round " << round;
        Registry reg(Hive());
        for (uint32_t i = 0; i < confirmed; ++i)
            ASSERT_EQ(Get(reg, kKey, "K" + std::to_string(i)).size(), 4096u) << i;
        // The lock died with the writer: the next write goes through.
        ASSERT_EQ(Set(reg, kKey, "After", {static_cast<uint8_t>(round)}), 0);
        // The write just above also removes a temporary file that the killed writer may have left.
        EXPECT_TRUE(FilesLike(Dir(), "registry.reg.tmp-").empty());
    }
    EXPECT_TRUE(FilesLike(Dir(), "registry.reg.broken-").empty());
}

TEST_F(RegistryTest, FailuresAreReturned)
{
    // A regular file where the directory should be.
    fs::create_directories(m_dir.Path());
    WriteBytes(m_dir.Path() / "config", "not a directory");
    Registry reg(Hive());
    EXPECT_EQ(Set(reg, kKey, "X", {1}), ENOTDIR);
    uint8_t b = 0;
    uint32_t size = 1;
    // The value that could not be saved is kept in memory; nothing of it is on the disk.
    EXPECT_EQ(Get(reg, kKey, "X"), "\x01");
    Registry other(Hive());
    // The new instance has nothing in memory, so it shows the disk's side. ENOTDIR, not ENOENT: a
    // path that cannot be reached is not taken for an empty hive.
    EXPECT_EQ(other.QueryValue(kKey, "X", nullptr, &b, &size), ENOTDIR);

    // A directory where the hive should be.
    const fs::path dirHive = m_dir.Path() / "hive.reg";
    fs::create_directories(dirHive);
    Registry onDir(dirHive);
    // Asks only for some failure; the exact error, EISDIR, is checked with the other irregular
    // hives further down.
    EXPECT_NE(onDir.QueryValue(kKey, "X", nullptr, &b, &size), 0);
    EXPECT_NE(Set(onDir, kKey, "X", {1}), 0);
    EXPECT_TRUE(fs::is_directory(dirHive));
}

// Every failure the handler is told of, as "read: <error>" or "write: <error>", in order.
class FailureLog
{
public:
    // Installs itself as the registry's failure handler and appends each report, so Text() can be
    // compared right after the call that failed.
    explicit FailureLog(Registry& reg)
    {
        reg.SetFailureHandler([this](const RegistryFailure& f) {
            m_text += std::string(m_text.empty() ? "" : ", ") +
                      (f.kind == RegistryFailure::Read ? "read: " : "write: ") + std::strerror(f.error);
        });
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// Builds the text that FailureLog would hold for these reports. Separator and prefixes must stay
// the same in both, or tests fail though the right failures were told.
std::string Failures(std::initializer_list<std::pair<const char*, int>> list)
{
    std::string text;
    for (const auto& [kind, error] : list)
        text += std::string(text.empty() ? "" : ", ") + kind + ": " + std::strerror(error);
    return text;
}

TEST_F(RegistryTest, ALockHeldByAnotherProcessHoldsUpAWriteOnlyForAWhile)
{
    fs::create_directories(Dir());
    // Runs in a bounded child, so a write that waited for the lock without end would show as an
    // unfinished child and not hang the whole run.
    const test::ChildResult child = test::RunBounded(15, [&](std::string& report) {
        test::LockHolder holder(Hive().string() + ".lock");
        // Without the lock in other hands the writes below would succeed and prove nothing, so the
        // child stops here with a report.
        if (!holder.Holding()) {
            report = "the holder did not get the lock";
            return;
        }
        {
            Registry reg(Hive());
            FailureLog log(reg);
            if (const int rc = Set(reg, kKey, "A", {1}); rc != EWOULDBLOCK)
                report += "the first write gave " + std::string(std::strerror(rc)) + "; ";
            // After one wait that ran out the next write only tries the lock.
            if (const int rc = Set(reg, kKey, "B", {2}); rc != EWOULDBLOCK)
                report += "the second write gave " + std::string(std::strerror(rc)) + "; ";
            // Both values are answered from reg's memory, as neither has reached the disk.
            if (Get(reg, kKey, "A") != "\x01" || Get(reg, kKey, "B") != "\x02")
                report += "the unsaved values are not in memory; ";
            if (fs::exists(Hive()))
                report += "a hive was written without the lock; ";
            // Each write that failed is told, also the second, which did not wait again.
            if (log.Text() != Failures({{"write", EWOULDBLOCK}, {"write", EWOULDBLOCK}}))
                report += "told: " + log.Text() + "; ";

            holder.Release();
            if (const int rc = Set(reg, kKey, "C", {3}); rc != 0)
                report += "the write after the release gave " + std::string(std::strerror(rc)) + "; ";
            // The write of C takes A and B along, so one write has saved all three; the failed
            // attempts do not count.
            if (reg.WriteCount() != 1)
                report += "writes: " + std::to_string(reg.WriteCount()) + "; ";
        }
        // Read through a new instance because reg would give the values from memory even if they
        // had not been saved.
        Registry fresh(Hive());
        if (Get(fresh, kKey, "A") != "\x01" || Get(fresh, kKey, "B") != "\x02" ||
            Get(fresh, kKey, "C") != "\x03")
            report += "not everything reached the file; ";
    });
    ASSERT_TRUE(child.finished) << child.Describe();
    EXPECT_EQ(child.report, "");
}

TEST_F(RegistryTest, WhatCouldNotBeSavedGetsALastChanceWhenTheRegistryGoes)
{
    fs::create_directories(Dir());
    const test::ChildResult child = test::RunBounded(15, [&](std::string& report) {
        {
            // Made before reg and therefore destroyed after it, so the lock has to be given up by
            // an explicit Release.
            test::LockHolder holder(Hive().string() + ".lock");
            Registry reg(Hive());
            if (Set(reg, kKey, "A", {1}) != EWOULDBLOCK)
                report += "the write was not held up; ";
            // No call on reg follows, so the value can reach the file only when reg is destroyed
            // at the end of the block.
            holder.Release();
        } // reg goes after the holder has let go
        Registry fresh(Hive());
        if (Get(fresh, kKey, "A") != "\x01")
            report += "the value was lost: " + Get(fresh, kKey, "A");
    });
    ASSERT_TRUE(child.finished) << child.Describe();
    EXPECT_EQ(child.report, "");
}

TEST_F(RegistryTest, ALinkPlantedAsTheLockFileIsNotFollowed)
{
    fs::create_directories(Dir());
    const fs::path victim = m_dir.Path() / "victim";
    // The link's target does not exist: opening the lock through the link would create it, so its
    // absence below proves that the link was not followed.
    fs::create_symlink(victim, Hive().string() + ".lock");
    Registry reg(Hive());
    FailureLog log(reg);
    EXPECT_EQ(Set(reg, kKey, "A", {1}), ELOOP);
    EXPECT_FALSE(fs::exists(victim));
    // Without the lock nothing may be written, so there is no hive either.
    EXPECT_FALSE(fs::exists(Hive()));
    EXPECT_EQ(log.Text(), Failures({{"write", ELOOP}}));
}

// A hive path that names something else than a regular file: reads and writes fail at once, say so,
// and leave it as it is.
TEST_F(RegistryTest, AHiveThatIsNoRegularFileIsToldAndLeftAlone)
{
    // One kind of object in the hive's place. The same error is expected from the read and from
    // the write.
    struct Case
    {
        const char* name;
        int error;
        // A plain function pointer, to which the lambdas below convert because they capture
        // nothing.
        bool (*make)(const fs::path&);
    } cases[] = {
        {"fifo", ENOTSUP, [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        {"zero device", ENOTSUP, [](const fs::path& p) { return test::MakeZeroDevice(p.string()); }},
        {"directory", EISDIR, [](const fs::path& p) { return ::mkdir(p.c_str(), 0700) == 0; }},
        {"too big", EFBIG,
         [](const fs::path& p) {
             // ftruncate sets the size without writing data, so the file is one byte over the
             // limit but takes hardly any space.
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0600);
             const bool made = fd >= 0 && ::ftruncate(fd, kMaxReadSize + 1) == 0;
             ::close(fd);
             return made;
         }},
    };
    fs::create_directories(Dir());
    for (const Case& c : cases) {
        const fs::path hive = Dir() / c.name;
        if (!c.make(hive)) {
            // A case that cannot be set up counts as a failure, but the loop goes on with the
            // others.
            ADD_FAILURE() << c.name << " cannot be made here";
            continue;
        }
        struct stat before;
        ::stat(hive.c_str(), &before);
        // A fifo without a writer blocks an ordinary open, and a zero device never comes to an
        // end, so a careless read would hang here; the bounded child turns that into a failure.
        const test::ChildResult child = test::RunBounded(10, [&](std::string& report) {
            Registry reg(hive);
            FailureLog log(reg);
            uint8_t b = 0;
            uint32_t size = 1;
            if (const int rc = reg.QueryValue(kKey, "A", nullptr, &b, &size); rc != c.error)
                report += "read: " + std::string(std::strerror(rc)) + "; ";
            // A rename could replace a fifo or a device without complaint, so the write has to
            // refuse by itself.
            if (const int rc = Set(reg, kKey, "A", {1}); rc != c.error)
                report += "write: " + std::string(std::strerror(rc)) + "; ";
            // This reads the hive a second time, yet the log below may hold only one read failure.
            if (Get(reg, kKey, "A") != "\x01")
                report += "the value is not kept in memory; ";
            // One read failure told, however often it is read; each write that fails told.
            if (log.Text() != Failures({{"read", c.error}, {"write", c.error}}))
                report += "told: " + log.Text() + "; ";
        });
        ASSERT_TRUE(child.finished) << c.name << ": " << child.Describe();
        EXPECT_EQ(child.report, "") << c.name;
        struct stat after;
        ASSERT_EQ(::stat(hive.c_str(), &after), 0);
        // Mode, inode, device number and size together show that it is still the same object,
        // neither replaced nor written to.
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_rdev, before.st_rdev) << c.name;
        EXPECT_EQ(after.st_size, before.st_size) << c.name;
    }
    // The empty prefix lists the whole directory; a name with .tmp- in it would be left from a
    // refused write.
    for (const auto& left : FilesLike(Dir(), ""))
        EXPECT_EQ(left.filename().string().find(".tmp-"), std::string::npos) << left;
}

// This user and group play the ordinary user: files are given to them with chown, and children
// switch to them.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

uid_t OwnerOf(const fs::path& p)
{
    struct stat st;
    // lstat looks at a link itself and not at its target. If it fails, the result is uid_t(-1),
    // which equals none of the owners expected here.
    return ::lstat(p.c_str(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// Writes as nobody; "" when that worked.
std::string WriteAsNobody(const fs::path& hive)
{
    // Root rights given up with setuid do not come back, so this happens in a child and the test
    // process stays root.
    const test::ChildResult child = test::RunBounded(10, [&](std::string& report) {
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group.
        if (::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) {
            report = "setuid failed";
            return;
        }
        Registry reg(hive);
        // Checks that the user can read what root wrote, so a hive passed in here must already
        // hold ByRoot.
        if (Get(reg, kKey, "ByRoot") != "\x01")
            report += "root's value cannot be read: " + Get(reg, kKey, "ByRoot") + "; ";
        if (const int rc = Set(reg, kKey, "ByUser", {2}); rc != 0)
            report += "the user's write gave " + std::string(std::strerror(rc)) + "; ";
    });
    return child.finished ? child.report : child.Describe();
}

TEST_F(RegistryTest, APrivilegedRunLeavesTheUsersHiveTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // The user's existing hive, written by a run as root with the user's configuration directory.
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    const fs::path home = m_dir.Path() / "home";
    const fs::path hive = home / "registry.reg";
    fs::create_directories(home);
    {
        Registry seed(hive);
        ASSERT_EQ(Set(seed, kKey, "Seed", {0}), 0);
    }
    // The seed was written as root, so everything is handed over now, the lock file too, because
    // the user's own writes need it.
    for (const fs::path& p : {home, hive, fs::path(hive.string() + ".lock")})
        ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0);
    // Differs from the 0600 of a new hive, so the check below can tell a kept mode from a fresh
    // one.
    ASSERT_EQ(::chmod(hive.c_str(), 0640), 0);
    {
        Registry asRoot(hive);
        ASSERT_EQ(Set(asRoot, kKey, "ByRoot", {1}), 0);
    }
    struct stat st;
    ASSERT_EQ(::stat(hive.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNogroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Owner and mode alone do not prove that the user can work with the hive, so the user reads
    // and writes it for real.
    EXPECT_EQ(WriteAsNobody(hive), "");

    // A first run as root: every directory and file it makes in the user's home is the user's.
    const fs::path fresh = m_dir.Path() / "fresh";
    fs::create_directories(fresh);
    // Only the home itself is given to the user; the two directories below it are left for
    // Registry to make.
    ASSERT_EQ(::chown(fresh.c_str(), kNobody, kNogroup), 0);
    const fs::path freshHive = fresh / ".config" / "corvale" / "registry.reg";
    {
        Registry asRoot(freshHive);
        ASSERT_EQ(Set(asRoot, kKey, "ByRoot", {1}), 0);
    }
    // Checks each level, since one directory left to root would keep the user from creating files
    // in it.
    for (const fs::path& p : {fresh / ".config", fresh / ".config" / "corvale", freshHive,
                              fs::path(freshHive.string() + ".lock")})
        EXPECT_EQ(OwnerOf(p), kNobody) << p;
    ASSERT_EQ(::stat(freshHive.c_str(), &st), 0);
    // There was no earlier hive whose mode could be kept, so the private default applies.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(WriteAsNobody(freshHive), "");
}

TEST_F(RegistryTest, AHiveTheUserCannotReadIsToldAndNotReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // What an older version left after a run as root: the user's hive and lock owned by root.
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    fs::create_directories(Dir());
    {
        Registry seed(Hive());
        ASSERT_EQ(Set(seed, kKey, "Seed", {0}), 0);
    }
    // Only the directory changes hands. The hive stays root's with mode 0600, so the user can find
    // it but not open it.
    ASSERT_EQ(::chown(Dir().c_str(), kNobody, kNogroup), 0);
    const test::ChildResult child = test::RunBounded(10, [&](std::string& report) {
        if (::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) {
            report = "setuid failed";
            return;
        }
        Registry reg(Hive());
        FailureLog log(reg);
        uint8_t b = 0;
        uint32_t size = 1;
        if (const int rc = reg.QueryValue(kKey, "Seed", nullptr, &b, &size); rc != EACCES)
            report += "read: " + std::string(std::strerror(rc)) + "; ";
        // As owner of the directory the user could rename a new file over the hive. The write must
        // fail all the same, or it would replace values that could not be read.
        if (const int rc = Set(reg, kKey, "X", {1}); rc != EACCES)
            report += "write: " + std::string(std::strerror(rc)) + "; ";
        if (log.Text() != Failures({{"read", EACCES}, {"write", EACCES}}))
            report += "told: " + log.Text() + "; ";
    });
    ASSERT_TRUE(child.finished) << child.Describe();
    EXPECT_EQ(child.report, "");
    EXPECT_EQ(OwnerOf(Hive()), 0u);
    Registry reg(Hive());
    // Root can still read the seed, so the refused write has changed nothing. The one zero byte
    // needs the counted constructor; "\0" as a literal would give an empty string.
    EXPECT_EQ(Get(reg, kKey, "Seed"), std::string(1, '\0'));
}

TEST_F(RegistryTest, ABatchIsOneWriteOfAllItsValuesMergedWithOthers)
{
    Registry reg(Hive());
    Registry other(Hive());
    // Puts a hive on the disk first, so there is an inode to compare while the batch is open.
    ASSERT_EQ(Set(other, kKey, "Theirs", {9}), 0);
    struct stat before, after;
    ASSERT_EQ(::stat(Hive().c_str(), &before), 0);
    {
        const Registry::Batch batch(reg);
        ASSERT_EQ(reg.CreateKey(kConnKey), 0);
        {
            // A batch inside a batch: its end must not write, since the outer one is still open.
            // The zero WriteCount below proves it.
            const Registry::Batch inner(reg);
            for (uint8_t i = 0; i < 20; ++i)
                ASSERT_EQ(Set(reg, kConnKey, "V" + std::to_string(i), {i}), 0);
        }
        // Replaces a value set in the inner batch; 33 is the \x21 expected below.
        ASSERT_EQ(Set(reg, kConnKey, "V3", {33}), 0);
        ASSERT_EQ(reg.DeleteValue(kConnKey, "V4"), 0);
        // The second delete must already miss the value, though the first has not reached the
        // file.
        EXPECT_EQ(reg.DeleteValue(kConnKey, "V4"), ENOENT);
        // Reads inside the batch see its writes; the file has none of them yet.
        EXPECT_EQ(Get(reg, kConnKey, "V3"), "\x21");
        EXPECT_EQ(Get(reg, kConnKey, "V4"), std::string("error ") + std::strerror(ENOENT));
        uint32_t longest = 0;
        EXPECT_EQ(reg.QueryMaxValueLength(kConnKey, &longest), 0);
        EXPECT_EQ(longest, 1u);
        ASSERT_EQ(::stat(Hive().c_str(), &after), 0);
        // Still the same inode, so no write has replaced the file since the batch began.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(reg.WriteCount(), 0u);
        // Another instance writes meanwhile.
        ASSERT_EQ(Set(other, kKey, "Also theirs", {8}), 0);
    }
    // The new key, the twenty values, the replacement and the deletion went out as one write.
    EXPECT_EQ(reg.WriteCount(), 1u);
    Registry fresh(Hive());
    EXPECT_EQ(Get(fresh, kKey, "Theirs"), "\x09");
    // Written by the other instance while the batch was open. It survives only because the batch
    // is merged with the file as it is at the end, not as it was at the start.
    EXPECT_EQ(Get(fresh, kKey, "Also theirs"), "\x08");
    EXPECT_EQ(Get(fresh, kConnKey, "V0"), std::string(1, '\0'));
    EXPECT_EQ(Get(fresh, kConnKey, "V3"), "\x21");
    EXPECT_EQ(Get(fresh, kConnKey, "V4"), std::string("error ") + std::strerror(ENOENT));
    EXPECT_EQ(Get(fresh, kConnKey, "V19"), "\x13");

    // A batch that changes nothing writes nothing.
    {
        const Registry::Batch batch(reg);
        // Same data and same type as stored, so there is nothing to save; the WriteCount stays at
        // 1.
        ASSERT_EQ(Set(reg, kConnKey, "V3", {33}), 0);
        ASSERT_EQ(reg.CreateKey(kConnKey), 0);
    }
    EXPECT_EQ(reg.WriteCount(), 1u);
}

// A full disk and a read-only one, in a private mount: the batch that cannot be written leaves none
// of its values in the file, says so, and goes whole with the next write that can be made.
TEST_F(RegistryTest, ABatchThatCannotBeWrittenLeavesTheFileWithoutAnyOfIt)
{
    // The directory serves as the mount point, so it has to exist beforehand.
    fs::create_directories(Dir());
    const test::ChildResult child = test::RunBounded(20, [&](std::string& report) {
        // Where such a mount is not possible, the child reports a text with the prefix "skip: ",
        // by which the parent skips the test; the prefix must be the same in both places.
        if (const std::string why = test::MountPrivateTmpfs(Dir().string(), "128k"); !why.empty()) {
            report = "skip: " + why;
            return;
        }
        Registry reg(Hive());
        FailureLog log(reg);
        if (Set(reg, kKey, "Before", {1}) != 0) {
            report = "the first write failed";
            return;
        }
        const std::string saved = ReadBytes(Hive());
        const fs::path filler = Dir() / "filler";
        // Asks for 160 KiB on a disk of 128, so the write stops short and leaves no room for a new
        // hive.
        test::WriteBytes(filler, std::string(160 * 1024, 'f')); // as much as the disk takes
        {
            // The write happens when the batch ends at the closing brace. No call returns its
            // error, so the log is what tells of it.
            const Registry::Batch batch(reg);
            Set(reg, kKey, "Small", {2});
            // In the file each byte takes three characters, so this is about 48 KiB of text, which
            // fits once the filler is gone.
            Set(reg, kKey, "Big", std::vector<uint8_t>(16 * 1024, 3));
        }
        // The old hive must be whole after the failed write, without even the small value that
        // might have found room.
        if (ReadBytes(Hive()) != saved)
            report += "the hive changed on a full disk; ";
        if (Get(reg, kKey, "Small") != "\x02")
            report += "the unsaved value is not in memory; ";
        // One report for the whole batch, not one for each of its values.
        if (log.Text() != Failures({{"write", ENOSPC}}))
            report += "full disk told: " + log.Text() + "; ";
        fs::remove(filler);
        // This write has to take the batch that was held back along with its own value.
        if (Set(reg, kKey, "After", {4}) != 0)
            report += "the write after freeing space failed; ";
        {
            Registry fresh(Hive());
            if (Get(fresh, kKey, "Small") != "\x02" || Get(fresh, kKey, "Big").size() != 16 * 1024 ||
                Get(fresh, kKey, "After") != "\x04")
                report += "the held-back batch did not reach the file; ";
        }
        // Turns the same mount read-only, so reading still works and only writes fail.
        if (::mount(nullptr, Dir().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            report += "remount failed; ";
            return;
        }
        if (const int rc = Set(reg, kKey, "ReadOnly", {5}); rc != EROFS)
            report += "read-only disk gave " + std::string(std::strerror(rc)) + "; ";
        if (Get(reg, kKey, "ReadOnly") != "\x05" || Get(reg, kKey, "Before") != "\x01")
            report += "values lost on a read-only disk; ";
    });
    ASSERT_TRUE(child.finished) << child.Describe();
    if (child.report.starts_with("skip: "))
        GTEST_SKIP() << child.report;
    EXPECT_EQ(child.report, "");
}

// Sets or clears the variables for one test and puts them back afterwards.
class ScopedEnv
{
public:
    // A null value clears the variable, while "" sets it to an empty text; the path test below
    // needs both.
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars)
    {
        for (auto [name, value] : vars) {
            const char* old = std::getenv(name);
            // Copies the old text before setenv or unsetenv runs, because the pointer from getenv
            // may not be valid after that.
            m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        // Restores in the order of saving, so each name should be given once: for a name given
        // twice, the value set in between would come last and stay.
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    // nullopt marks a variable that was not set at all, which is not the same as one set to an
    // empty text.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(RegistryPath, DefaultHivePathFollowsTheEnvironment)
{
    struct Case
    {
        const char* registry;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // CORVALE_REGISTRY is the path of the file itself and comes first. XDG_CONFIG_HOME gets
    // corvale/registry.reg added, and HOME gets .config in between as well. An empty variable
    // counts as unset, and a relative XDG_CONFIG_HOME is passed over in favour of HOME.
    const Case cases[] = {
        {"/tmp/mine.reg", "/x", "/home/ann", "/tmp/mine.reg"},
        {"", "/x/conf", "/home/ann", "/x/conf/corvale/registry.reg"},
        {nullptr, "/x/conf", "/home/ann", "/x/conf/corvale/registry.reg"},
        {nullptr, nullptr, "/home/ann", "/home/ann/.config/corvale/registry.reg"},
        {nullptr, "", "/home/ann", "/home/ann/.config/corvale/registry.reg"},
        {nullptr, "relative/conf", "/home/ann", "/home/ann/.config/corvale/registry.reg"},
    };
    for (const Case& c : cases) {
        // Made anew in each round and destroyed at its end, so no case sees the variables of the
        // one before.
        ScopedEnv env({{"CORVALE_REGISTRY", c.registry}, {"XDG_CONFIG_HOME", c.xdg}, {"HOME", c.home}});
        EXPECT_EQ(Registry::DefaultHivePath(), fs::path(c.expected));
    }
}

} // namespace
} // namespace corvale
