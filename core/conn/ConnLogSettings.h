// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnLogger.h"
#include "core/shared/SettingsStore.h"

#include <string>

namespace corvale {

// The stored logging values, in the root key, in the order the Logging dialog writes them.
inline constexpr const char* kLogEnableValue = "Logging.Enable";
inline constexpr const char* kLogClearValue = "Logging.Clear Log on start";
inline constexpr const char* kLogConvertValue = "Logging.Convert";
inline constexpr const char* kLogProcessProtocolValue = "Logging.Process Protocol";
inline constexpr const char* kLogSelectedProtocolValue = "Logging.Selected Protocol";
inline constexpr const char* kLogIgnoreFilterValue = "Logging.Ignore Filter";
inline constexpr const char* kLogPathValue = "Logging.Path";

// The Logging settings as the dialog holds them while it is open.
struct ConnLogSettings
{
    enum Protocol : int
    {
        ProtocolTcp = 0,
        ProtocolUdp = 1
    };

    bool enable = false;
    bool clearOnStart = true;
    bool convert = true;
    bool processProtocol = false; // only the selected protocol is logged
    int selectedProtocol = ProtocolTcp;
    bool ignoreFilter = false;
    std::string path;

    // The six switches, each written back with its default when it cannot be read.
    void ReadSwitches(Registry& reg);
    // Logging.Path, which is never written back; false (path unchanged) when there is none.
    bool ReadPath(Registry& reg);
    // All seven values at once.
    void Write(Registry& reg) const;

    bool LogTcp() const { return !(processProtocol && selectedProtocol == ProtocolUdp); }
    bool LogUdp() const { return !processProtocol || selectedProtocol == ProtocolUdp; }
    // Sets the logger's fields but its path from these values; the logger must be stopped.
    void Configure(ConnLogger& logger) const;
};

// Start-up: with Logging.Enable on and a stored Logging.Path, the logger starts on that file (an
// empty path starts it writing nothing). 0, or the errno value of a file that could not be opened,
// logging stopped.
int StartStoredLogging(Registry& reg, ConnLogger& logger);

// The Logging dialog's OK: the seven values are stored, the logger stopped and, with Enable on, set
// up from them and started; a path other than the logger's is opened first. 0, or the errno value
// of a file that could not be opened, logging stopped.
int ApplyLogSettings(Registry& reg, ConnLogger& logger, const ConnLogSettings& settings);

} // namespace corvale
