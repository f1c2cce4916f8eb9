// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/ConnModel.h"
#include "fakes/RecordingMessageBoxes.h"
#include "gui/conn/CConnView.h"
#include "netns/NetnsFixture.h"
#include "platform/LinuxIpHelper.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace corvale::test {

class CountingAlerts : public ConnAlertSink
{
public:
    void RaiseAlarm(const ConnItem&) override { ++alarms; }
    int alarms = 0;
};

// A connections view over the kernel's tables of a namespace of its own, shown at the width given,
// refreshing on the test's thread.
class ConnViewNetnsBase : public ::testing::Test
{
protected:
    explicit ConnViewNetnsBase(int width) : m_width(width) {}

    void SetUp() override
    {
        if (const std::string why = NetnsFixture::SkipReason(); !why.empty())
            GTEST_SKIP() << why;
        m_ns = std::make_unique<NetnsFixture>();
        ASSERT_TRUE(m_ns->Ok()) << m_ns->Error();
        // The view reads the tables of the thread that runs it; each test runs in a process of its own.
        ASSERT_EQ(m_ns->EnterWithThisThread(), 0);
        m_reg = std::make_unique<Registry>(m_dir.Path() / "registry.reg");
        m_view = std::make_unique<CConnView>(*m_reg, m_ip, m_alerts, m_boxes);
        m_view->SetBackgroundReads(false);
        m_view->resize(m_width, 500);
        m_view->show();
        m_view->OnInitialUpdate();
    }
    void TearDown() override { m_view.reset(); }

    const int m_width;
    TempDir m_dir;
    std::unique_ptr<NetnsFixture> m_ns;
    std::unique_ptr<Registry> m_reg;
    LinuxIpHelper m_ip;
    CountingAlerts m_alerts;
    RecordingMessageBoxes m_boxes;
    std::unique_ptr<CConnView> m_view;
};

} // namespace corvale::test
