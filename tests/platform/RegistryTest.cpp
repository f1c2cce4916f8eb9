#include "platform/Registry.h"

#include "platform/RegFile.h"
#include "platform/TempDir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale {
namespace {

namespace fs = std::filesystem;
using test::DataFile;
using test::ReadBytes;
using test::WriteBytes;

const std::string kKey = "Software\\Brimwell\\Corvale\\";
const std::string kConnKey = "Software\\Brimwell\\Corvale\\Connections\\";

std::vector<uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

int Set(Registry& reg, const std::string& key, const std::string& name, const std::vector<uint8_t>& data,
        uint32_t type = REG_BINARY)
{
    return reg.SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size()));
}

// The value's data, or the error as text, so that failures read well.
std::string Get(Registry& reg, const std::string& key, const std::string& name, uint32_t* type = nullptr)
{
    std::vector<uint8_t> buf(1 << 16);
    uint32_t size = static_cast<uint32_t>(buf.size());
    if (int rc = reg.QueryValue(key, name, type, buf.data(), &size); rc != 0)
        return std::string("error ") + std::strerror(rc);
    return std::string(buf.begin(), buf.begin() + size);
}

std::vector<fs::path> FilesLike(const fs::path& dir, const std::string& prefix)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(entry.path());
    return found;
}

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
    EXPECT_EQ(reg.QueryValue(kKey, "MainFrame.LastView", nullptr, buf, &size), ENOENT);
    EXPECT_FALSE(fs::exists(Dir())) << "a read creates nothing";

    ASSERT_EQ(Set(reg, kConnKey, "General.TCP", {1}), 0);
    struct stat st;
    ASSERT_EQ(::stat(Dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(Dir().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(Hive().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(fs::exists(Hive().string() + ".lock"));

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
    EXPECT_EQ(reg.QueryValue(kKey, "V", &type, nullptr, &size), 0);
    EXPECT_EQ(size, 2u);

    // Names and keys without regard to case; the first spelling is kept.
    ASSERT_EQ(Set(reg, kKey, "v", Bytes("x")), 0);
    EXPECT_EQ(Get(reg, "SOFTWARE\\brimwell\\CORVALE", "V"), "x");
    EXPECT_NE(ReadBytes(Hive()).find("\"V\"=hex:78"), std::string::npos);

    // The default value.
    ASSERT_EQ(Set(reg, kKey, "", Bytes("def"), REG_SZ), 0);
    EXPECT_EQ(Get(reg, kKey, ""), "def");
    EXPECT_NE(ReadBytes(Hive()).find("@=\"def\""), std::string::npos);

    // Deleting.
    EXPECT_EQ(reg.DeleteValue(kKey, "V"), 0);
    EXPECT_EQ(Get(reg, kKey, "V"), std::string("error ") + std::strerror(ENOENT));
    EXPECT_EQ(reg.DeleteValue(kKey, "V"), ENOENT);
    EXPECT_EQ(reg.DeleteValue("Software\\Nowhere", "V"), ENOENT);

    // Names the file cannot hold.
    EXPECT_EQ(Set(reg, kKey, "two\nlines", {1}), EINVAL);
    EXPECT_EQ(Set(reg, "Software\\a\r", "x", {1}), EINVAL);
    EXPECT_EQ(Set(reg, "Software\\\\Empty part", "x", {1}), EINVAL);
    EXPECT_EQ(Set(reg, kKey, std::string("nul\0inside", 10), {1}), EINVAL);
}

TEST_F(RegistryTest, KeysAreMadeWithTheirParents)
{
    Registry reg(Hive());
    uint32_t longest = 99;
    EXPECT_EQ(reg.QueryMaxValueLength(kKey, &longest), ENOENT);
    ASSERT_EQ(reg.CreateKey(kConnKey), 0);
    EXPECT_EQ(reg.QueryMaxValueLength(kConnKey, &longest), 0);
    EXPECT_EQ(longest, 0u);
    EXPECT_EQ(reg.QueryMaxValueLength("Software\\Brimwell", &longest), 0);

    ASSERT_EQ(Set(reg, kKey, "Short", {1}), 0);
    ASSERT_EQ(Set(reg, kKey, "Long", std::vector<uint8_t>(72)), 0);
    ASSERT_EQ(Set(reg, kKey, "Text", Bytes("0123456789"), REG_SZ), 0);
    ASSERT_EQ(Set(reg, kConnKey, "Longer elsewhere", std::vector<uint8_t>(500)), 0);
    EXPECT_EQ(reg.QueryMaxValueLength(kKey, &longest), 0);
    EXPECT_EQ(longest, 72u);

    // Opening an existing key writes nothing.
    const std::string before = ReadBytes(Hive());
    struct stat st1, st2;
    ::stat(Hive().c_str(), &st1);
    ASSERT_EQ(reg.CreateKey("software\\BRIMWELL\\corvale\\connections"), 0);
    ::stat(Hive().c_str(), &st2);
    EXPECT_EQ(st1.st_ino, st2.st_ino);
    EXPECT_EQ(ReadBytes(Hive()), before);
}

TEST_F(RegistryTest, InstancesSeeEachOthersWrites)
{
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
    text += "[HKEY_CURRENT_USER\\Software\\Brimwell\\Corvale\\Ping]\r\n\"Timeout\"=dword:000003e8\r\n";
    WriteBytes(Hive(), text);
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

    ASSERT_EQ(Set(reg, kConnKey, "General.UDP", {1}), 0);
    EXPECT_TRUE(FilesLike(Dir(), "registry.reg.broken-").empty()) << "the file was not broken";
    RegParseResult r = ParseRegFile(ReadBytes(Hive()));
    EXPECT_FALSE(r.damaged);
    Registry other(Hive());
    EXPECT_EQ(Get(other, kConnKey, "Color.TCP text"), std::string("\xff\0\0\0", 4));
    EXPECT_EQ(Get(other, "Software\\Brimwell\\Corvale\\Ping", "Name with \"quotes\" and \\"), "x");
}

struct BrokenHive
{
    std::string name;
    std::string bytes;
    std::string keptKey, keptName; // a value that reads before and after the repair
};

std::vector<BrokenHive> BrokenHives()
{
    std::vector<BrokenHive> hives = {
        {"Truncated", ReadBytes(DataFile("registry/BrokenTruncated.reg")), kKey, "MainFrame.LastView"},
        {"Garbage", ReadBytes(DataFile("registry/BrokenGarbage.reg")), kKey, "Option.Device ID"},
        {"NoHeader", ReadBytes(DataFile("registry/BrokenNoHeader.reg")),
         "Software\\Brimwell\\Corvale\\System", "General.Auto Refresh"},
    };
    std::mt19937 rng(5);
    std::string binary(3000, '\0');
    for (char& c : binary)
        c = static_cast<char>(rng());
    hives.push_back({"Binary", binary, "", ""});
    return hives;
}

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
        EXPECT_NE(Get(reg, broken.keptKey, broken.keptName).rfind("error", 0), 0u);
    }
    EXPECT_TRUE(FilesLike(Dir(), "registry.reg.broken-").empty()) << "reading makes no copy";

    ASSERT_EQ(Set(reg, kKey, "New", {7}), 0);
    auto copies = FilesLike(Dir(), "registry.reg.broken-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), broken.bytes);
    struct stat st;
    ASSERT_EQ(::stat(copies[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_FALSE(ParseRegFile(ReadBytes(Hive())).damaged);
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
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing)
{
    constexpr int kProcesses = 4;
    constexpr uint32_t kValues = 60;
    {
        Registry seed(Hive());
        ASSERT_EQ(Set(seed, kKey, "Seed", {1}), 0);
    }
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(start[1]);
            char go;
            if (::read(start[0], &go, 1) != 0)
                ::_exit(3);
            Registry reg(Hive());
            // Half of each process's values go to a key of its own, half to a shared one.
            for (uint32_t i = 0; i < kValues; ++i) {
                const std::string key = i % 2 ? kKey + "P" + std::to_string(p) : kConnKey;
                const std::string name = "P" + std::to_string(p) + ".V" + std::to_string(i);
                uint32_t data = static_cast<uint32_t>(p) * 1000 + i;
                if (reg.SetValue(key, name, REG_DWORD, &data, 4) != 0)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]); // every child starts now
    for (pid_t pid : children)
        EXPECT_TRUE(ChildSucceeded(pid));

    Registry reg(Hive());
    for (int p = 0; p < kProcesses; ++p) {
        for (uint32_t i = 0; i < kValues; ++i) {
            const std::string key = i % 2 ? kKey + "P" + std::to_string(p) : kConnKey;
            const std::string name = "P" + std::to_string(p) + ".V" + std::to_string(i);
            uint32_t data = 0, size = 4;
            ASSERT_EQ(reg.QueryValue(key, name, nullptr, &data, &size), 0) << name;
            EXPECT_EQ(data, static_cast<uint32_t>(p) * 1000 + i);
        }
    }
    EXPECT_EQ(Get(reg, kKey, "Seed"), "\x01");
    EXPECT_FALSE(ParseRegFile(ReadBytes(Hive())).damaged);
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
    EXPECT_TRUE(FilesLike(Dir(), "registry.reg.tmp-").empty());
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
            const std::vector<uint8_t> bulk(4096, static_cast<uint8_t>(round));
            for (uint32_t n = confirmed;; ++n) {
                if (Set(reg, kKey, "K" + std::to_string(n), bulk) != 0)
                    ::_exit(1);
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
        while (::read(progress[0], &n, sizeof n) == sizeof n) {
        }
        ::close(progress[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << status;
        confirmed = n + 1;

        const std::string text = ReadBytes(Hive());
        ASSERT_FALSE(ParseRegFile(text).damaged) << "round " << round;
        Registry reg(Hive());
        for (uint32_t i = 0; i < confirmed; ++i)
            ASSERT_EQ(Get(reg, kKey, "K" + std::to_string(i)).size(), 4096u) << i;
        // The lock died with the writer: the next write goes through.
        ASSERT_EQ(Set(reg, kKey, "After", {static_cast<uint8_t>(round)}), 0);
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
    EXPECT_NE(reg.QueryValue(kKey, "X", nullptr, &b, &size), 0);

    // A directory where the hive should be.
    const fs::path dirHive = m_dir.Path() / "hive.reg";
    fs::create_directories(dirHive);
    Registry onDir(dirHive);
    EXPECT_NE(onDir.QueryValue(kKey, "X", nullptr, &b, &size), 0);
    EXPECT_NE(Set(onDir, kKey, "X", {1}), 0);
    EXPECT_TRUE(fs::is_directory(dirHive));
}

// Sets or clears the variables for one test and puts them back afterwards.
class ScopedEnv
{
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars)
    {
        for (auto [name, value] : vars) {
            const char* old = std::getenv(name);
            m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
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
    const Case cases[] = {
        {"/tmp/mine.reg", "/x", "/home/ann", "/tmp/mine.reg"},
        {"", "/x/conf", "/home/ann", "/x/conf/corvale/registry.reg"},
        {nullptr, "/x/conf", "/home/ann", "/x/conf/corvale/registry.reg"},
        {nullptr, nullptr, "/home/ann", "/home/ann/.config/corvale/registry.reg"},
        {nullptr, "", "/home/ann", "/home/ann/.config/corvale/registry.reg"},
        {nullptr, "relative/conf", "/home/ann", "/home/ann/.config/corvale/registry.reg"},
    };
    for (const Case& c : cases) {
        ScopedEnv env({{"CORVALE_REGISTRY", c.registry}, {"XDG_CONFIG_HOME", c.xdg}, {"HOME", c.home}});
        EXPECT_EQ(Registry::DefaultHivePath(), fs::path(c.expected));
    }
}

} // namespace
} // namespace corvale
