// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/conn/ConnLogSettings.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace corvale {

namespace {

// A log path may be far longer than the store's usual text buffer: it is read whole.
bool ReadWholeText(Registry& reg, const std::string& key, const std::string& name, std::string& text)
{
    uint32_t size = 0;
    if (reg.QueryValue(key, name, nullptr, nullptr, &size) != 0)
        return false;
    std::vector<char> buffer;
    int rc = 0;
    do {
        // Another instance may make the value longer between the length and the read.
        buffer.resize(size);
        rc = reg.QueryValue(key, name, nullptr, buffer.data(), &size);
    } while (rc == ENOSPC);
    if (rc != 0)
        return false;
    // The text ends at a stored terminator, as one written with its NUL has it.
    const auto end = buffer.begin() + std::min<size_t>(size, buffer.size());
    text.assign(buffer.begin(), std::find(buffer.begin(), end, '\0'));
    return true;
}

} // namespace

void ConnLogSettings::ReadSwitches(Registry& reg)
{
    bool selectedUdp = selectedProtocol == ProtocolUdp;
    const SettingEntry entries[] = {
        {kLogEnableValue, REG_BINARY, &enable},
        {kLogClearValue, REG_BINARY, &clearOnStart},
        {kLogConvertValue, REG_BINARY, &convert},
        {kLogProcessProtocolValue, REG_BINARY, &processProtocol},
        {kLogSelectedProtocolValue, REG_BINARY, &selectedUdp},
        {kLogIgnoreFilterValue, REG_BINARY, &ignoreFilter},
    };
    ReadSettings(reg, kRootKey, entries);
    selectedProtocol = selectedUdp ? ProtocolUdp : ProtocolTcp;
}

bool ConnLogSettings::ReadPath(Registry& reg)
{
    return ReadWholeText(reg, kRootKey, kLogPathValue, path);
}

void ConnLogSettings::Write(Registry& reg) const
{
    // The entries only read through their pointers.
    ConnLogSettings values = *this;
    bool selectedUdp = selectedProtocol == ProtocolUdp;
    const SettingEntry entries[] = {
        {kLogEnableValue, REG_BINARY, &values.enable},
        {kLogClearValue, REG_BINARY, &values.clearOnStart},
        {kLogConvertValue, REG_BINARY, &values.convert},
        {kLogProcessProtocolValue, REG_BINARY, &values.processProtocol},
        {kLogSelectedProtocolValue, REG_BINARY, &selectedUdp},
        {kLogIgnoreFilterValue, REG_BINARY, &values.ignoreFilter},
        {kLogPathValue, REG_SZ, &values.path},
    };
    WriteSettings(reg, kRootKey, entries);
}

void ConnLogSettings::Configure(ConnLogger& logger) const
{
    logger.enabled = enable;
    logger.ignoreFilter = ignoreFilter;
    logger.logTcp = LogTcp();
    logger.logUdp = LogUdp();
    logger.clearOnStart = clearOnStart;
    logger.convert = convert;
}

int StartStoredLogging(Registry& reg, ConnLogger& logger)
{
    ConnLogSettings settings;
    settings.ReadSwitches(reg);
    // With logging off the file is not touched: opening it would empty it for nothing.
    if (!settings.enable || !settings.ReadPath(reg))
        return 0;
    settings.Configure(logger);
    if (!settings.path.empty()) {
        if (const int rc = logger.OpenLog(settings.path); rc != 0) {
            logger.enabled = false;
            return rc;
        }
    }
    logger.Start();
    return 0;
}

int ApplyLogSettings(Registry& reg, ConnLogger& logger, const ConnLogSettings& settings)
{
    settings.Write(reg);
    logger.Stop();
    logger.enabled = false;
    if (!settings.enable)
        return 0;
    settings.Configure(logger);
    if (settings.path != logger.path) {
        if (const int rc = logger.OpenLog(settings.path); rc != 0) {
            logger.enabled = false;
            return rc;
        }
    }
    logger.Start();
    return 0;
}

} // namespace corvale
