// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#include "platform/HiveFile.h"
#include "platform/RegFile.h"
#include "platform/XdgDirs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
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

std::string Fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// How long a write waits for another process to let go of the hive's lock. After a wait that ran
// out, writes only try the lock until one gets it: a holder that never lets go must not stall every
// later write.
constexpr std::chrono::milliseconds kLockWait(2000);
// What is still unsaved when the Registry goes gets a short last chance.
constexpr std::chrono::milliseconds kLastLockWait(500);

// One write not yet in the file.
struct Op
{
    enum Kind
    {
        Create,
        Set,
        Erase
    };
    Kind kind = Create;
    std::string key; // full path
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// True when op changed the hive.
bool ApplyOp(RegHive& hive, const Op& op)
{
    bool created = false;
    switch (op.kind) {
    case Op::Create:
        hive.CreateKey(op.key, &created);
        return created;
    case Op::Set: {
        RegKey& k = hive.CreateKey(op.key, &created);
        return k.SetValue(op.name, op.type, op.data) || created;
    }
    case Op::Erase: {
        RegKey* k = hive.FindKey(op.key);
        return k && k->EraseValue(op.name);
    }
    }
    return false;
}

} // namespace

struct Registry::State
{
    std::mutex mutex;
    bool valid = false;   // hive is the file that stamp describes
    bool damaged = false; // and parts of that file could not be parsed
    FileStamp stamp;
    UniqueFd file; // the parsed file, held open so that its stamp stays its own
    RegHive hive;  // the file as last read or written; kept when a later read fails
    int readError = 0;
    FileStamp readErrorStamp; // a failed read is not tried again while the file stays as it was

    std::vector<Op> ops; // in the order they were made, one per key or value
    std::unordered_map<std::string, size_t> opIndex;
    std::unordered_set<std::string> opKeys; // folded keys that ops make, with their ancestors
    int batchDepth = 0;
    bool lockBusy = false;

    uint64_t writes = 0;
    std::function<void(const RegistryFailure&)> handler;
    std::vector<RegistryFailure> failures; // reported once the mutex is released

    void Fail(RegistryFailure::Kind kind, int error, const std::filesystem::path& path)
    {
        failures.push_back({kind, error, path});
    }

    // Brings the parse up to date with the file. Call with mutex held.
    int Refresh(const std::filesystem::path& path)
    {
        FileStamp now;
        int rc = StatFile(path, now);
        if (rc == 0 && valid && now == stamp)
            return 0;
        if (rc == 0) {
            std::string text;
            FileStamp read;
            rc = ReadWholeFile(path, text, read, &file);
            if (rc == 0) {
                Parsed(ParseRegFile(text), read);
                return 0;
            }
        }
        valid = false;
        if (rc != readError || !(now == readErrorStamp)) {
            readError = rc;
            readErrorStamp = now;
            Fail(RegistryFailure::Read, rc, path);
        }
        return rc;
    }

    void Parsed(RegParseResult parsed, const FileStamp& read)
    {
        hive = std::move(parsed.hive);
        damaged = parsed.damaged;
        stamp = read;
        valid = true;
        readError = 0;
    }

    // The value as reads see it: a write not yet made, else the file's.
    struct Found
    {
        bool known = false; // false: nothing in memory says either way
        const Op* op = nullptr;
        const RegValue* value = nullptr;
    };
    Found Lookup(const std::string& full, const std::string& name)
    {
        if (auto it = opIndex.find(ValueId(full, name)); it != opIndex.end()) {
            const Op& op = ops[it->second];
            return {true, op.kind == Op::Set ? &op : nullptr, nullptr};
        }
        const RegKey* k = hive.FindKey(full);
        const RegValue* v = k ? k->FindValue(name) : nullptr;
        return {v != nullptr, nullptr, v};
    }

    bool KeyExists(const std::string& full) const
    {
        return hive.KeyExists(full) || opKeys.count(Fold(full)) > 0;
    }

    static std::string ValueId(const std::string& full, const std::string& name)
    {
        // Neither part can hold a line break.
        return Fold(full) + '\n' + Fold(name);
    }

    void AddOp(Op op)
    {
        const std::string id = op.kind == Op::Create ? Fold(op.key) : ValueId(op.key, op.name);
        if (op.kind != Op::Erase) {
            const std::string folded = Fold(op.key);
            for (std::string_view f = folded; !f.empty();) {
                if (!opKeys.emplace(f).second)
                    break;
                const size_t cut = f.rfind('\\');
                if (cut == std::string_view::npos)
                    break;
                f = f.substr(0, cut);
            }
        }
        auto [it, added] = opIndex.try_emplace(id, ops.size());
        if (added)
            ops.push_back(std::move(op));
        else
            ops[it->second] = std::move(op);
    }

    void DropOps()
    {
        ops.clear();
        opIndex.clear();
        opKeys.clear();
    }

    // Writes what is pending unless a batch is open. Call with mutex held.
    int Flush(const std::filesystem::path& path)
    {
        return batchDepth == 0 ? Commit(path, lockBusy ? std::chrono::milliseconds(0) : kLockWait) : 0;
    }

    int Commit(const std::filesystem::path& path, std::chrono::milliseconds wait)
    {
        if (ops.empty())
            return 0;
        const int rc = WriteOps(path, wait);
        if (rc != 0)
            Fail(RegistryFailure::Write, rc, path);
        return rc;
    }

    // Applies every pending write to the file itself: under the lock, merged with the file as it is
    // now, in one durable write.
    int WriteOps(const std::filesystem::path& path, std::chrono::milliseconds wait)
    {
        if (int rc = MakeDirectories(path.parent_path()); rc != 0)
            return rc;
        FileLock lock;
        if (int rc = lock.Acquire(LockPath(path), wait); rc != 0) {
            lockBusy = rc == EWOULDBLOCK;
            return rc;
        }
        lockBusy = false;

        // The last parse serves while the file is still the one it was made from: every writer
        // replaces the file, and the file held open keeps its inode from being reused.
        FileStamp now;
        if (int rc = StatFile(path, now); rc != 0)
            return rc;
        std::string text;
        if (!valid || !(now == stamp) || damaged) {
            FileStamp read;
            if (int rc = ReadWholeFile(path, text, read, &file); rc != 0) {
                valid = false;
                return rc;
            }
            Parsed(ParseRegFile(text), read);
        }
        bool changed = false;
        for (const Op& op : ops)
            changed = ApplyOp(hive, op) || changed;
        if (!changed) {
            DropOps();
            return 0;
        }
        valid = false; // hive is ahead of the file until the new file is in place

        RemoveLeftoverTemps(path);
        // What could not be parsed is lost from the rewritten hive: keep the old file first.
        if (damaged && stamp.exists) {
            if (int rc = KeepBrokenCopy(path, text); rc != 0)
                return rc;
        }
        FileStamp written;
        if (int rc = ReplaceFileDurably(path, FormatRegFile(hive), written, &file); rc != 0)
            return rc;
        stamp = written;
        valid = true;
        damaged = false;
        ++writes;
        DropOps();
        return 0;
    }
};

namespace {

// Runs f under the state's mutex, then tells the handler what failed meanwhile.
template <class S, class F> auto Locked(S& state, F&& f)
{
    std::vector<RegistryFailure> failures;
    std::function<void(const RegistryFailure&)> handler;
    auto result = [&] {
        std::lock_guard guard(state.mutex);
        auto r = f();
        failures.swap(state.failures);
        handler = state.handler;
        return r;
    }();
    if (handler)
        for (const RegistryFailure& failure : failures)
            handler(failure);
    return result;
}

} // namespace

Registry::Registry(std::filesystem::path hiveFile)
    : m_path(std::move(hiveFile)), m_state(std::make_unique<State>())
{
}

Registry::~Registry()
{
    if (!m_state)
        return;
    std::lock_guard guard(m_state->mutex);
    if (m_state->batchDepth == 0)
        m_state->Commit(m_path, kLastLockWait);
}

Registry::Registry(Registry&&) noexcept = default;
Registry& Registry::operator=(Registry&&) noexcept = default;

std::filesystem::path Registry::DefaultHivePath()
{
    if (const char* file = std::getenv("CORVALE_REGISTRY"); file && *file)
        return file;
    return ConfigHome() / "corvale" / "registry.reg";
}

int Registry::CreateKey(const std::string& key)
{
    auto full = FullKeyPath(key);
    if (!full)
        return EINVAL;
    return Locked(*m_state, [&] {
        State& s = *m_state;
        s.Refresh(m_path);
        if (!s.KeyExists(*full))
            s.AddOp({Op::Create, *full, {}, 0, {}});
        return s.Flush(m_path);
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
    return Locked(*m_state, [&] {
        State& s = *m_state;
        const int refreshed = s.Refresh(m_path);
        const State::Found found = s.Lookup(*full, name);
        if (!found.op && !found.value)
            return found.known || refreshed == 0 ? ENOENT : refreshed;
        const uint32_t valueType = found.op ? found.op->type : found.value->type;
        const std::vector<uint8_t>& bytes = found.op ? found.op->data : found.value->data;
        const auto length = static_cast<uint32_t>(bytes.size());
        if (data && length > *size) {
            *size = length;
            return ENOSPC;
        }
        if (type)
            *type = valueType;
        if (data && length > 0)
            std::memcpy(data, bytes.data(), length);
        if (size)
            *size = length;
        return 0;
    });
}

int Registry::SetValue(const std::string& key, const std::string& name, uint32_t type, const void* data,
                       uint32_t size)
{
    auto full = FullKeyPath(key);
    if (!full || !IsStorableName(name) || (!data && size > 0))
        return EINVAL;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> value(bytes, bytes + size);
    return Locked(*m_state, [&] {
        State& s = *m_state;
        s.Refresh(m_path);
        const State::Found found = s.Lookup(*full, name);
        const bool same = found.op      ? found.op->type == type && found.op->data == value
                          : found.value ? found.value->type == type && found.value->data == value
                                        : false;
        if (!same)
            s.AddOp({Op::Set, *full, name, type, std::move(value)});
        return s.Flush(m_path);
    });
}

int Registry::DeleteValue(const std::string& key, const std::string& name)
{
    auto full = FullKeyPath(key);
    if (!full)
        return EINVAL;
    return Locked(*m_state, [&] {
        State& s = *m_state;
        s.Refresh(m_path);
        const State::Found found = s.Lookup(*full, name);
        if (!found.op && !found.value)
            return ENOENT;
        s.AddOp({Op::Erase, *full, name, 0, {}});
        return s.Flush(m_path);
    });
}

int Registry::QueryMaxValueLength(const std::string& key, uint32_t* length)
{
    auto full = FullKeyPath(key);
    if (!full || !length)
        return EINVAL;
    return Locked(*m_state, [&] {
        State& s = *m_state;
        const int refreshed = s.Refresh(m_path);
        if (!s.KeyExists(*full))
            return refreshed != 0 ? refreshed : ENOENT;
        size_t longest = 0;
        if (const RegKey* k = s.hive.FindKey(*full))
            for (const RegValue& v : k->values)
                if (!s.opIndex.count(State::ValueId(*full, v.name)))
                    longest = std::max(longest, v.data.size());
        const std::string folded = Fold(*full);
        for (const Op& op : s.ops)
            if (op.kind == Op::Set && Fold(op.key) == folded)
                longest = std::max(longest, op.data.size());
        *length = static_cast<uint32_t>(longest);
        return 0;
    });
}

Registry::Batch::Batch(Registry& reg) : m_reg(reg)
{
    std::lock_guard guard(reg.m_state->mutex);
    ++reg.m_state->batchDepth;
}

Registry::Batch::~Batch()
{
    m_reg.EndBatch();
}

void Registry::EndBatch()
{
    Locked(*m_state, [&] {
        State& s = *m_state;
        return --s.batchDepth == 0 ? s.Flush(m_path) : 0;
    });
}

void Registry::SetFailureHandler(std::function<void(const RegistryFailure&)> handler)
{
    std::lock_guard guard(m_state->mutex);
    m_state->handler = std::move(handler);
}

uint64_t Registry::WriteCount() const
{
    std::lock_guard guard(m_state->mutex);
    return m_state->writes;
}

} // namespace corvale
