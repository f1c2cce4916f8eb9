// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RegType.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace corvale {

// A hive file that could not be read or written.
struct RegistryFailure
{
    enum Kind
    {
        Read,
        Write
    };
    Kind kind = Read;
    // errno value; EWOULDBLOCK for a write when another process kept the hive's lock too long.
    int error = 0;
    std::filesystem::path file;
};

// The settings hive: a REGEDIT4 text file with registry semantics. Key paths are relative to
// HKEY_CURRENT_USER, backslash-separated ("Software\\Brimwell\\Corvale\\Connections\\"); a trailing
// backslash is ignored. Results are 0 or an errno value. Every write reaches the disk before it
// returns (or, inside a Batch, before the batch ends), merged with what other processes wrote
// meanwhile. A write that cannot be made stays in memory, where reads see it, and goes with the next
// write that can be made.
class Registry
{
public:
    explicit Registry(std::filesystem::path hiveFile);
    // Makes one last attempt to save what could not be saved before.
    ~Registry();
    Registry(Registry&&) noexcept;
    Registry& operator=(Registry&&) noexcept;

    // $CORVALE_REGISTRY, else $XDG_CONFIG_HOME/corvale/registry.reg (~/.config when unset).
    static std::filesystem::path DefaultHivePath();

    const std::filesystem::path& HivePath() const { return m_path; }

    // Opens the key, creating it and its parents.
    int CreateKey(const std::string& key);
    // On entry *size is the caller's buffer size; ENOENT for a missing value, ENOSPC (with *size
    // set to the value's length) for a buffer that is too small. type may be null.
    int QueryValue(const std::string& key, const std::string& name, uint32_t* type, void* data,
                   uint32_t* size);
    int SetValue(const std::string& key, const std::string& name, uint32_t type, const void* data,
                 uint32_t size);
    int DeleteValue(const std::string& key, const std::string& name);
    // The length of the longest value data in the key.
    int QueryMaxValueLength(const std::string& key, uint32_t* length);

    // Groups the writes of one burst (the defaults a first start writes back, a settings sheet's
    // OK): while a batch is open every write through this Registry is kept in memory, and the end
    // of the outermost batch writes them all in one durable write, or none of them. Batches nest.
    class Batch
    {
    public:
        explicit Batch(Registry& reg);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Registry& m_reg;
    };

    // Called, outside any lock of the Registry, for every failure to read or write the hive file.
    void SetFailureHandler(std::function<void(const RegistryFailure&)> handler);
    // How many times this Registry has replaced the hive file.
    uint64_t WriteCount() const;

private:
    struct State;

    void EndBatch();

    std::filesystem::path m_path;
    std::unique_ptr<State> m_state; // the last parse, the writes not yet made, and the lock that guards them
};

} // namespace corvale
