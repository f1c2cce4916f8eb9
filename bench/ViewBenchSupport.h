// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnRowSink.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace corvale {

// The window's benchmarks raise no alarms.
class NoAlerts : public ConnAlertSink
{
public:
    void RaiseAlarm(const ConnItem&) override {}
};

// A settings hive of its own, removed afterwards.
class TempHive
{
public:
    TempHive()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "corvale-bench-XXXXXX").string();
        if (::mkdtemp(templ.data()))
            m_dir = templ;
    }
    ~TempHive()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    TempHive(const TempHive&) = delete;
    TempHive& operator=(const TempHive&) = delete;
    std::filesystem::path File() const { return m_dir / "registry.reg"; }

private:
    std::filesystem::path m_dir;
};

} // namespace corvale
