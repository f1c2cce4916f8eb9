// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnModel.h"

namespace corvale::test {

// Reaches into a ConnModel for states that its interface never makes: lists edited in place, a
// block offset that disagrees with the array. A list handed out counts as changed.
struct ConnModelProbe
{
    static ConnRuleList& FilterRules(ConnModel& m)
    {
        m.m_bFilterSynced = false;
        return m.m_arrFilter;
    }
    static ConnRuleList& MonitorRules(ConnModel& m)
    {
        m.m_bMonitorSynced = false;
        return m.m_arrMonitor;
    }
    static uint32_t& UdpOffset(ConnModel& m) { return m.m_dwUdpOffset; }
    static int& ViewMode(ConnModel& m) { return m.m_nViewMode; }
};

} // namespace corvale::test
