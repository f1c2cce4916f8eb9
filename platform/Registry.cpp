#include "platform/Registry.h"

#include "platform/HiveFile.h"
#include "platform/RegFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace corvale {

namespace {

constexpr std::string_view kUserRoot = "HKEY_CURRENT_USER";

// The key's path in the file, or nothing for a path the file cannot hold.
std::optional<std::string> FullKeyPath(std::string_view key)
{
    while (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    if (!IsStorableName(key) || key.find("\\\\") != std::string_view::npos)
        return std::nullopt;
    std::string full(kUserRoot);
    if (!key.empty()) {
        full += '\\';
        full += key;
    }
    return full;
}

std::filesystem::path LockPath(const std::filesystem::path& hive)
{
    return hive.string() + ".lock";
}

std::filesystem::path HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buf(16384);
    struct passwd pw, *found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// One modification of the hive: sets changed when it altered anything; 0 or an errno value.
using Change = std::function<int(RegHive& hive, bool& changed)>;

} // namespace

struct Registry::State
{
    std::mutex mutex;
    bool valid = false;
    FileStamp stamp;
    UniqueFd file; // the parsed file, held open so that its stamp stays its own
    RegHive hive;

    // Brings the parse up to date with the file. Call with mutex held.
    int Refresh(const std::filesystem::path& path)
    {
        FileStamp now;
        if (int rc = StatFile(path, now); rc != 0)
            return rc;
        if (valid && now == stamp)
            return 0;
        std::string text;
        if (int rc = ReadWholeFile(path, text, stamp, &file); rc != 0) {
            valid = false;
            return rc;
        }
        hive = ParseRegFile(text).hive;
        valid = true;
        return 0;
    }

    // Applies change to the file itself: under the lock, on a fresh read, written durably.
    int Apply(const std::filesystem::path& path, const Change& change)
    {
        std::lock_guard guard(mutex);
        if (Refresh(path) == 0) {
            // Nothing to write when the change would leave the current hive as it is.
            RegHive trial = hive;
            bool changed = false;
            int rc = change(trial, changed);
            if (rc != 0 || !changed)
                return rc;
        }
        if (int rc = MakeDirectories(path.parent_path()); rc != 0)
            return rc;
        FileLock lock;
        if (int rc = lock.Acquire(LockPath(path)); rc != 0)
            return rc;

        std::string text;
        FileStamp read;
        if (int rc = ReadWholeFile(path, text, read); rc != 0) {
            valid = false;
            return rc;
        }
        RegParseResult parsed = ParseRegFile(text);
        bool changed = false;
        int rc = change(parsed.hive, changed);
        if (rc != 0 || !changed) {
            valid = false;
            return rc;
        }
        RemoveLeftoverTemps(path);
        // What could not be parsed is lost from the rewritten hive: keep the old file first.
        if (parsed.damaged && read.exists) {
            if (rc = KeepBrokenCopy(path, text); rc != 0)
                return rc;
        }
        FileStamp written;
        rc = ReplaceFileDurably(path, FormatRegFile(parsed.hive), written, &file);
        if (rc != 0) {
            valid = false;
            return rc;
        }
        hive = std::move(parsed.hive);
        stamp = written;
        valid = true;
        return 0;
    }
};

Registry::Registry(std::filesystem::path hiveFile)
    : m_path(std::move(hiveFile)), m_state(std::make_unique<State>())
{
}

Registry::~Registry() = default;
Registry::Registry(Registry&&) noexcept = default;
Registry& Registry::operator=(Registry&&) noexcept = default;

std::filesystem::path Registry::DefaultHivePath()
{
    if (const char* file = std::getenv("CORVALE_REGISTRY"); file && *file)
        return file;
    std::filesystem::path config;
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else
        config = HomeDirectory() / ".config";
    return config / "corvale" / "registry.reg";
}

int Registry::CreateKey(const std::string& key)
{
    auto full = FullKeyPath(key);
    if (!full)
        return EINVAL;
    return m_state->Apply(m_path, [&](RegHive& hive, bool& changed) {
        hive.CreateKey(*full, &changed);
        return 0;
    });
}

int Registry::QueryValue(const std::string& key, const std::string& name, uint32_t* type, void* data,
                         uint32_t* size)
{
    auto full = FullKeyPath(key);
    if (!full)
        return EINVAL;
    if (data && !size)
        return EINVAL;
    std::lock_guard guard(m_state->mutex);
    if (int rc = m_state->Refresh(m_path); rc != 0)
        return rc;
    const RegKey* k = m_state->hive.FindKey(*full);
    const RegValue* v = k ? k->FindValue(name) : nullptr;
    if (!v)
        return ENOENT;
    const auto length = static_cast<uint32_t>(v->data.size());
    if (data && length > *size) {
        *size = length;
        return ENOSPC;
    }
    if (type)
        *type = v->type;
    if (data && length > 0)
        std::memcpy(data, v->data.data(), length);
    if (size)
        *size = length;
    return 0;
}

int Registry::SetValue(const std::string& key, const std::string& name, uint32_t type, const void* data,
                       uint32_t size)
{
    auto full = FullKeyPath(key);
    if (!full || !IsStorableName(name) || (!data && size > 0))
        return EINVAL;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const std::vector<uint8_t> value(bytes, bytes + size);
    return m_state->Apply(m_path, [&](RegHive& hive, bool& changed) {
        RegKey& k = hive.CreateKey(*full, &changed);
        RegValue* v = k.FindValue(name);
        if (!v) {
            k.values.push_back(RegValue{name, type, value});
            changed = true;
        } else if (v->type != type || v->data != value) {
            v->type = type;
            v->data = value;
            changed = true;
        }
        return 0;
    });
}

int Registry::DeleteValue(const std::string& key, const std::string& name)
{
    auto full = FullKeyPath(key);
    if (!full)
        return EINVAL;
    return m_state->Apply(m_path, [&](RegHive& hive, bool& changed) {
        RegKey* k = hive.FindKey(*full);
        if (!k)
            return ENOENT;
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            if (EqualsNoCase(it->name, name)) {
                k->values.erase(it);
                changed = true;
                return 0;
            }
        }
        return ENOENT;
    });
}

int Registry::QueryMaxValueLength(const std::string& key, uint32_t* length)
{
    auto full = FullKeyPath(key);
    if (!full || !length)
        return EINVAL;
    std::lock_guard guard(m_state->mutex);
    if (int rc = m_state->Refresh(m_path); rc != 0)
        return rc;
    const RegHive& hive = m_state->hive;
    if (!hive.KeyExists(*full))
        return ENOENT;
    size_t longest = 0;
    if (const RegKey* k = hive.FindKey(*full))
        for (const RegValue& v : k->values)
            longest = std::max(longest, v.data.size());
    *length = static_cast<uint32_t>(longest);
    return 0;
}

} // namespace corvale
