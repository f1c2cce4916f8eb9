// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolTestSupport.h"

#include "core/conn/AddressText.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvale::test {

// The lambda holds its own share of the counter, so it may outlive this object, and the counter is
// atomic because look-ups can come from worker threads. Other addresses get an empty name.
ReverseLookup FakeNames::Lookup() const
{
    return [calls = calls](const IpAddress& addr) -> std::string {
        ++*calls;
        const std::string text = AddressText(addr);
        return text == "127.0.0.1" ? kLoopbackName : text == "::1" ? kLoopback6Name : std::string();
    };
}

namespace {

// Reads the thread's sets and writes them back with one effective bit changed. The permitted set
// stays as it was, which is what allows the bit to be raised again. Capability 38, for example, is
// bit 6 of word 1.
bool SetEffective(int capability, bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const uint32_t bit = 1u << (capability % 32);
    __user_cap_data_struct& word = data[capability / 32];
    word.effective = on ? word.effective | bit : word.effective & ~bit;
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

CapabilityOff::CapabilityOff(int capability) : m_nCapability(capability)
{
    m_bOff = SetEffective(capability, false);
}

// Acts on the calling thread, so the object must end on the thread that made it.
CapabilityOff::~CapabilityOff()
{
    if (m_bOff)
        SetEffective(m_nCapability, true);
}

// The size goes in as the buffer's 512 bytes and comes back as the stored length, to which the
// data is cut.
StoredValue Query(Registry& reg, const std::string& key, const std::string& name)
{
    StoredValue value;
    std::string data(512, '\0');
    uint32_t size = uint32_t(data.size());
    value.result = reg.QueryValue(key, name, &value.type, data.data(), &size);
    if (value.result == 0)
        value.data = data.substr(0, size);
    return value;
}

std::string U32(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

QStringList ToolViewFixture::HostEntries()
{
    QStringList entries;
    for (int i = 0; i < Host().count(); ++i)
        entries << Host().itemText(i);
    return entries;
}

void ToolViewFixture::Type(const char* name, const QString& text)
{
    CNumberField& field = Field(name);
    field.setFocus();
    field.selectAll();
    QTest::keyClicks(&field, text);
}

void ToolViewFixture::SetHostText(const QString& text)
{
    Host().setEditText(text);
}

// The spy is set up before the click, and its count is checked as well, because wait() misses an
// end that came during the click.
bool ToolViewFixture::RunToEnd(int timeoutMs)
{
    QSignalSpy ended(&Pane(), &CToolDlg::runEnded);
    QTest::mouseClick(&Button("start"), Qt::LeftButton);
    return ended.wait(timeoutMs) || ended.count() > 0;
}

bool ToolViewFixture::WaitForRows(size_t count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_view->Rows().size() >= count; }, timeoutMs);
}

CommandState ToolViewFixture::State(int id)
{
    CommandState state;
    EXPECT_TRUE(m_view->OnUpdateCommand(id, state)) << id;
    return state;
}

void ToolViewFixture::StoreText(const std::string& key, const std::string& name, const std::string& text)
{
    ASSERT_EQ(m_reg.SetValue(key, name, REG_SZ, text.data(), uint32_t(text.size())), 0);
}

} // namespace corvale::test
