// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/AddressText.h"
#include "core/shared/SettingsStore.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "fakes/ScriptedFileDialog.h"
#include "gui/app/CCorvaleApp.h"
#include "gui/app/CMainFrame.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace corvale::test {

// A hive of its own, a fake system and the lock in a private runtime directory; the program is
// started and stopped through its application object as the real start-up does.
class MainFrameFixture : public ::testing::Test
{
protected:
    // The private XDG_RUNTIME_DIR has to be in place before Start builds the application, so a
    // derived fixture calls this SetUp before its own work.
    void SetUp() override
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        // The text is copied before setenv runs, because setenv may invalidate the pointer that
        // getenv returned. With no old value m_oldRuntime stays empty, and TearDown then removes
        // the variable.
        if (old != nullptr)
            m_oldRuntime = old;
        ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    }
    void TearDown() override
    {
        // The program goes first, while the variable still names the private directory. After Stop
        // the pointer is already null and this does nothing.
        app.reset();
        if (m_oldRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
    }

    CMainFrame& Start()
    {
        // The new object is built before the assignment destroys an old one, so a test that starts
        // twice must call Stop in between or two programs would overlap.
        app = std::make_unique<CCorvaleApp>(reg, ip, files, messageBoxes);
        // An ASSERT cannot stand here, since it returns without a value and this method returns a
        // reference.
        EXPECT_TRUE(app->InitInstance());
        Settle();
        return *app->Frame();
    }
    void Stop()
    {
        // Closing comes before destruction so that the frame handles a real close and stores its
        // layout, which tests then read back from the registry.
        app->Frame()->close();
        Settle();
        app.reset();
    }
    static void Settle()
    {
        // Handling one event can post another, hence several passes.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    struct Stored
    {
        int result = -1;
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };
    Stored Query(const std::string& key, const std::string& name)
    {
        Stored s;
        uint8_t buffer[512];
        uint32_t size = sizeof buffer;
        // The size goes in as the buffer's capacity and comes back as the value's length; data is
        // filled from it after a result of 0.
        s.result = reg.QueryValue(key, name, &s.type, buffer, &size);
        if (s.result == 0)
            s.data.assign(buffer, buffer + size);
        return s;
    }
    int32_t QueryInt(const std::string& name)
    {
        const Stored s = Query(kRootKey, name);
        int32_t value = 0;
        // A missing value or one of another length gives 0, so a test expecting 0 does not by
        // itself prove that the value was stored.
        if (s.data.size() == 4)
            std::memcpy(&value, s.data.data(), 4);
        return value;
    }
    RectL QueryRect(const std::string& name)
    {
        const Stored s = Query(kRootKey, name);
        RectL r;
        if (s.data.size() == sizeof r)
            std::memcpy(&r, s.data.data(), sizeof r);
        return r;
    }
    void Store(const std::string& name, uint32_t type, const void* data, uint32_t size)
    {
        ASSERT_EQ(reg.SetValue(kRootKey, name, type, data, size), 0);
    }

    static MibTcpRow Tcp(const char* local, uint16_t lport, const char* remote, uint16_t rport,
                         uint32_t state)
    {
        return {state, InetAddr(local), NetPort(lport), InetAddr(remote), NetPort(rport)};
    }

    TempDir dir;
    Registry reg{dir.Path() / "registry.reg"};
    FakeIpHelper ip;
    ScriptedFileDialog files;
    RecordingMessageBoxes messageBoxes;
    // Declared after the objects passed to its constructor, so it is destroyed before them.
    std::unique_ptr<CCorvaleApp> app;

private:
    std::string m_oldRuntime;
};

} // namespace corvale::test
