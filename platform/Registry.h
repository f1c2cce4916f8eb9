#pragma once

#include "platform/RegType.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace corvale {

// The settings hive: a REGEDIT4 text file with registry semantics. Key paths are relative to
// HKEY_CURRENT_USER, backslash-separated ("Software\\Brimwell\\Corvale\\Connections\\"); a trailing
// backslash is ignored. Results are 0 or an errno value. Every write reaches the disk before it
// returns, merged with what other processes wrote meanwhile.
class Registry
{
public:
    explicit Registry(std::filesystem::path hiveFile);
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

private:
    struct State;

    std::filesystem::path m_path;
    std::unique_ptr<State> m_state; // the last parse, and the lock that guards it
};

} // namespace corvale
