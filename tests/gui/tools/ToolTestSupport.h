// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/ReplyNames.h"
#include "core/tools/ToolRow.h"
#include "fakes/RecordingMessageBoxes.h"
#include "fakes/ScriptedFileDialog.h"
#include "gui/tools/CNumberField.h"
#include "gui/tools/CToolDlg.h"
#include "gui/tools/CToolView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvale::test {

// Whether the tests run in their own network (see ToolNetwork.cpp): a namespace with the loopback
// up and a link where whatever goes to kSilentHost is lost. Empty when they do, else why not.
const std::string& ToolNetworkSkipReason();
// Never answers inside the tests' network.
inline constexpr const char* kSilentHost = "203.0.113.1";

#define SKIP_WITHOUT_TOOL_NETWORK()                                                                          \
    do {                                                                                                     \
        if (!ToolNetworkSkipReason().empty())                                                                \
            GTEST_SKIP() << ToolNetworkSkipReason();                                                         \
    } while (false)

// Takes a capability out of the calling thread's effective set while it lives (a thread's own, so
// the rest of the test program keeps it). Ok() tells whether it was taken.
class CapabilityOff
{
public:
    explicit CapabilityOff(int capability);
    ~CapabilityOff();
    CapabilityOff(const CapabilityOff&) = delete;
    CapabilityOff& operator=(const CapabilityOff&) = delete;
    bool Ok() const { return m_bOff; }

private:
    int m_nCapability;
    bool m_bOff = false;
};

// Names 127.0.0.1 and ::1 and counts its calls, from any thread.
struct FakeNames
{
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    ReverseLookup Lookup() const;
};
inline constexpr const char* kLoopbackName = "loopback.test";
inline constexpr const char* kLoopback6Name = "loopback6.test";

// A stored value as the hive holds it.
struct StoredValue
{
    int result = -1;
    uint32_t type = 0;
    std::string data;
};
StoredValue Query(Registry& reg, const std::string& key, const std::string& name);
std::string U32(uint32_t value);

// What a tool view fixture holds: a hive of its own, the boxes and file dialog doubles.
class ToolViewFixture : public ::testing::Test
{
protected:
    void TearDown() override { m_view.reset(); }

    CToolDlg& Pane() { return *m_view->Pane(); }
    CAdvListCtrl& List() { return *m_view->List(); }
    template <class W> W& Child(const char* name)
    {
        W* widget = m_view->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }
    CNumberField& Field(const char* name) { return Child<CNumberField>(name); }
    QCheckBox& Check(const char* name) { return Child<QCheckBox>(name); }
    QPushButton& Button(const char* name) { return Child<QPushButton>(name); }
    QComboBox& Host() { return Child<QComboBox>("host"); }
    QStringList HostEntries();

    // Types text over the field's number, as the user would.
    void Type(const char* field, const QString& text);
    void SetHostText(const QString& text);
    // Start pressed; true when the run then ended within timeoutMs (its end shown).
    bool RunToEnd(int timeoutMs);
    bool WaitForRows(size_t count, int timeoutMs);
    CommandState State(int id);
    void StoreText(const std::string& key, const std::string& name, const std::string& text);

    TempDir m_dir;
    Registry m_reg{m_dir.Path() / "registry.reg"};
    RecordingMessageBoxes m_boxes;
    ScriptedFileDialog m_files;
    FakeNames m_names;
    std::unique_ptr<CToolView> m_view;
};

} // namespace corvale::test
