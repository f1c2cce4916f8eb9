// SPDX-License-Identifier: GPL-3.0-or-later
// The Options sheet through the frame's command: its pages' Default and OK, what OK stores and
// applies, the autostart entry, the audio device list and Test against a private ALSA device, and
// the shortcuts the Keyboard page gives the frame.
#include "core/app/AutostartEntry.h"
#include "core/app/ShortcutCommands.h"
#include "core/shared/CommandIds.h"
#include "gui/app/CSysTray.h"
#include "gui/app/CommandTable.h"
#include "gui/app/MainFrameFixture.h"
#include "gui/conn/CConnView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CHotKeyCtrl.h"
#include "gui/widgets/CSheet.h"
#include "gui/widgets/CSheetPage.h"
#include "platform/Autostart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace corvale::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Gives the value's four bytes in the machine's own order, the form in which a REG_DWORD comes
// back from StoredBytes. The length is passed explicitly, so U32(0) is four zero bytes and not an
// empty string.
std::string U32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// Reads the bytes unchanged. A file that cannot be opened reads as empty, so a test can poll for a
// file that does not exist yet.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Searches all descendants by object name and type, so a control is also found on a page that is
// not showing. A failed lookup is reported with the name and returns null.
template <class T> T* Control(QWidget& parent, const char* name)
{
    T* control = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// click() runs the button's handlers before it returns, so the lines after a Press can check its
// effect.
void Press(QWidget& parent, const char* button)
{
    Control<QPushButton>(parent, button)->click();
}

// ---- the Keyboard page's controls

CAdvListCtrl& ShortcutList(QWidget& sheet)
{
    return *Control<CAdvListCtrl>(sheet, "shortcutList");
}

// Clicks the command's row, as the user selects it.
void Select(QWidget& sheet, const char* name)
{
    CAdvListCtrl& list = ShortcutList(sheet);
    // Column 0 holds the command names, column 1 the shortcut texts. A negative row means that the
    // name is not listed.
    const int row = list.FindItem(QString::fromLatin1(name), 0);
    ASSERT_GE(row, 0) << name;
    const QModelIndex index = list.model()->index(row, 0);
    // visualRect() is in viewport coordinates, so the row has to be scrolled into view first or
    // the click would land outside the visible part.
    list.scrollTo(index);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
}

// The shortcut as the list shows it, empty for a command that has none.
QString KeyText(QWidget& sheet, const char* name)
{
    CAdvListCtrl& list = ShortcutList(sheet);
    return list.GetItemText(list.FindItem(QString::fromLatin1(name), 0), 1);
}

// Only fills the hot-key control. The command selected in the list gets the combination when
// "assign" is pressed afterwards.
void Record(QWidget& sheet, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(Control<CHotKeyCtrl>(sheet, "hotKey"), key, modifiers);
}

// A hive and settings of its own, the autostart entries in a private configuration directory and
// ALSA pointed at a configuration that holds one output device (a file that plays in real time).
class OptionsSheetTest : public MainFrameFixture
{
protected:
    // The base goes first because every path here lies in its directory. The environment is set
    // before a test calls Start(), so the frame runs with it from the beginning.
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        // The desktop's autostart entries live in "autostart" below this directory, so the user's
        // own entries stay untouched. The directory itself is not created here.
        Keep("XDG_CONFIG_HOME", (dir.Path() / "config").string());
        m_played = dir.Path() / "played.raw";
        // The first line loads the PCM type from its library, the second block defines a device of
        // that type. The hint makes ALSA list the device, and its description is the text that the
        // tests look for in the combo box. The temporary stream closes at the end of the
        // statement, so the file is complete before ALSA reads it.
        std::ofstream(dir.Path() / "asound.conf")
            << "pcm_type.corvale_rt { lib \"" << CORVALE_RT_PCM << "\" }\n"
            << "pcm.corvaletest {\n  type corvale_rt\n  file \"" << m_played.string()
            << "\"\n  hint { show on description \"Corvale test output\" }\n}\n";
        // Used only by the test that needs a machine without output devices, which points
        // ALSA_CONFIG_PATH here itself.
        std::ofstream(dir.Path() / "none.conf") << "# no devices at all\n";
        Keep("ALSA_CONFIG_PATH", (dir.Path() / "asound.conf").string());
    }
    // The base is torn down while the test's environment is still in place; only then do the old
    // values return. ALSA_CONFIG_PATH is restored even where a test has changed it again, because
    // SetUp saved the value from before.
    void TearDown() override
    {
        MainFrameFixture::TearDown();
        // Values go back in the order they were saved, so keep a name only once per test: a second
        // Keep would save the test's own value, and that one would be restored last.
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    // Sets a variable for the length of the test. The old value is copied before setenv(), which
    // may invalidate the pointer from getenv(), and "not set" is kept apart from "set to nothing".
    void Keep(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }

    // Runs `steps` on the sheet that the Options command shows; a sheet still open is cancelled.
    void WithSheet(CMainFrame& frame, const std::function<void(CSheet&)>& steps)
    {
        bool ran = false;
        // Execute() blocks in the sheet's own event loop, so the steps have to be queued before
        // it. The timer fires inside that loop, when the sheet is already the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CSheet*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda. `ran` then stays false, and the check after
            // Execute() reports that the steps never ran.
            ASSERT_NE(sheet, nullptr);
            ran = true;
            steps(*sheet);
            // Also reached when a failed ASSERT ends the steps early. Without it the modal loop
            // would go on and Execute() would not return.
            if (sheet->isVisible())
                Press(*sheet, "cancelButton");
        });
        ASSERT_TRUE(frame.Commands()->Execute(ID_OPTIONS));
        EXPECT_TRUE(ran);
    }
    // Returns the raw data of a stored value. A failed query gives "(missing)", which differs from
    // a value that is present but empty; the optional type is filled in either case.
    std::string StoredBytes(const char* name, uint32_t* type = nullptr)
    {
        const Stored s = Query(kRootKey, name);
        if (type != nullptr)
            *type = s.type;
        return s.result == 0 ? std::string(s.data.begin(), s.data.end()) : "(missing)";
    }
    // Lies below the directory that SetUp gives XDG_CONFIG_HOME, so both have to change together.
    fs::path AutostartFile() const { return dir.Path() / "config" / "autostart" / kAutostartFileName; }

    // The sound file is expected beside the program's binary, not in the test's directory.
    static std::string Beep() { return (fs::path(CORVALE_BINARY).parent_path() / "beep.wav").string(); }

    fs::path m_played;
    // One record for each Keep, in call order; nullopt means that the variable was not set.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// ---- pages and captions

TEST_F(OptionsSheetTest, PagesAndTheirCaptions)
{
    CMainFrame& frame = Start();
    WithSheet(frame, [&](CSheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Options");
        ASSERT_EQ(sheet.GetPageCount(), 3);
        EXPECT_EQ(sheet.GetPage(0)->Title(), "General");
        EXPECT_EQ(sheet.GetPage(1)->Title(), "Interface");
        EXPECT_EQ(sheet.GetPage(2)->Title(), "Keyboard");
        const std::pair<const char*, const char*> checks[] = {
            {"startUp", "&Run at log-on"},           {"minimize", "&Minimize on program start"},
            {"initFilter", "Init &filter settings"}, {"initMonitor", "Init m&onitor settings"},
            {"enableSound", "E&nable play sounds"},  {"hide", "Hide from taskbar on minimization"},
            {"enableBlinking", "Enable blinking"},   {"toolbarText", "Display text on buttons"},
        };
        // The captions are compared with their ampersands, so a changed mnemonic letter fails here
        // too.
        for (const auto& [name, caption] : checks)
            EXPECT_EQ(Control<QCheckBox>(sheet, name)->text(), caption) << name;
        for (const auto& [name, caption] :
             {std::pair{"browseFilter", "&Browse"}, std::pair{"browseMonitor", "Bro&wse"},
              std::pair{"test", "&Test"}, std::pair{"assign", "&Assign"}, std::pair{"remove", "&Remove"}})
            EXPECT_EQ(Control<QPushButton>(sheet, name)->text(), caption) << name;
        // isHidden() is true for a group that was hidden itself. isVisible() would also be false
        // for every group on a page that is not showing, such as page 1 here.
        const auto groups = [&](int page) {
            QStringList titles;
            for (const QGroupBox* group : sheet.GetPage(page)->findChildren<QGroupBox*>())
                titles << group->title() + (group->isHidden() ? " (hidden)" : "");
            return titles.join(", ").toStdString();
        };
        EXPECT_EQ(groups(0), "Start, Sound Controls");
        EXPECT_EQ(groups(1), "System Tray, ToolBar, Language (hidden), Font (hidden)");
    });
}

// ---- Default and OK

// Every value stored off its default first; "&Default" on both pages and OK store the pages'
// defaults (start-minimised on), keep the paths, and remove the autostart entry.
TEST_F(OptionsSheetTest, DefaultThenOkStoresEveryOptionWithItsTypeAndSize)
{
    // Each switch is stored as the opposite of its page's default, so a control that Default left
    // out would keep the wrong value and be noticed below.
    const uint8_t on = 1, off = 0;
    const int32_t device = 0;
    for (const char* name :
         {"Option.General.Start Up", "Option.General.Init Filter", "Option.General.Init Monitor"})
        Store(name, REG_BINARY, &on, 1);
    for (const char* name :
         {"Option.General.Enable Sound", "Option.General.Minimize", "Option.Interface.Hide",
          "Option.Interface.Enable Blinking", "Option.Interface.Toolbar Text"})
        Store(name, REG_BINARY, &off, 1);
    // Id 0 is the first real device, here the ALSA test device. "Wave Mapper" has the id -1.
    Store("Option.Device ID", REG_DWORD, &device, 4);
    // The sizes count the characters without a terminating zero: "/rules/a.filter" has 15.
    Store("Option.Filter File", REG_SZ, "/rules/a.filter", 15);
    Store("Option.Monitor File", REG_SZ, "/rules/b.monitor", 16);
    // An entry has to exist beforehand, or its absence at the end would prove nothing.
    fs::create_directories(AutostartFile().parent_path());
    std::ofstream(AutostartFile()) << "[Desktop Entry]\n";

    CMainFrame& frame = Start();
    EXPECT_FALSE(frame.ToolbarTextShown());
    WithSheet(frame, [&](CSheet& sheet) {
        EXPECT_TRUE(Control<QCheckBox>(sheet, "startUp")->isChecked());
        EXPECT_EQ(Control<QComboBox>(sheet, "device")->currentText(), "Corvale test output");
        Press(sheet, "defaultButton");
        EXPECT_FALSE(Control<QCheckBox>(sheet, "startUp")->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(sheet, "minimize")->isChecked());
        EXPECT_EQ(Control<QComboBox>(sheet, "device")->currentText(), "Wave Mapper");
        EXPECT_EQ(Control<QLineEdit>(sheet, "filterFile")->text(), "/rules/a.filter");
        // Default acts on the page that is showing, so the Interface page has to be made active
        // before the second press.
        sheet.SetActivePage(1);
        Press(sheet, "defaultButton");
        EXPECT_FALSE(frame.Options().hide) << "Default sets the controls only";
        Press(sheet, "okButton");
        EXPECT_FALSE(sheet.isVisible());
    });

    struct Expected
    {
        const char* name;
        uint32_t type;
        std::string bytes;
    };
    // The s suffix keeps the zero byte: "\0"s is one byte long, while a plain "\0" would become an
    // empty string and never match a stored switch. The comparison thereby checks the size as well
    // as the value.
    const Expected expected[] = {
        {"Option.General.Start Up", REG_BINARY, "\0"s},
        {"Option.General.Enable Sound", REG_BINARY, "\1"s},
        {"Option.General.Minimize", REG_BINARY, "\1"s},
        {"Option.General.Init Filter", REG_BINARY, "\0"s},
        {"Option.General.Init Monitor", REG_BINARY, "\0"s},
        {"Option.Device ID", REG_DWORD, U32(0xFFFFFFFF)},
        {"Option.Filter File", REG_SZ, "/rules/a.filter"},
        {"Option.Monitor File", REG_SZ, "/rules/b.monitor"},
        {"Option.Interface.Hide", REG_BINARY, "\1"s},
        {"Option.Interface.Enable Blinking", REG_BINARY, "\1"s},
        {"Option.Interface.Toolbar Text", REG_BINARY, "\1"s},
    };
    for (const Expected& e : expected) {
        uint32_t type = 0;
        EXPECT_EQ(StoredBytes(e.name, &type), e.bytes) << e.name;
        EXPECT_EQ(type, e.type) << e.name;
    }
    // The shortcut table is stored at every OK: the built-in entries, then an empty one for each
    // listed command that had none.
    uint32_t type = 0;
    // 44 entries of 6 bytes make 264 bytes. A value that was not stored would fail too, since
    // "(missing)" has only 9.
    EXPECT_EQ(StoredBytes("AccelTable", &type).size(), 44u * 6);
    EXPECT_EQ(type, uint32_t(REG_BINARY));
    EXPECT_FALSE(fs::exists(AutostartFile()));
    // Applied without a restart.
    EXPECT_TRUE(frame.ToolbarTextShown());
    EXPECT_EQ(frame.ToolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_TRUE(frame.Tray()->Blink().Enabled());
    EXPECT_TRUE(frame.Options().hide);
    // The same four bytes as the stored 0xFFFFFFFF, read as a signed number.
    EXPECT_EQ(frame.Options().deviceId, -1);
}

TEST_F(OptionsSheetTest, OkStoresTheEditsAndAppliesThemAtOnce)
{
    CMainFrame& frame = Start();
    // A blink has to be running before the sheet opens, so that switching blinking off has
    // something to stop.
    frame.Tray()->StartBlink(500, 60000);
    ASSERT_TRUE(frame.Tray()->IsBlinking());
    WithSheet(frame, [&](CSheet& sheet) {
        Control<QCheckBox>(sheet, "startUp")->setChecked(true);
        Control<QCheckBox>(sheet, "enableSound")->setChecked(false);
        Control<QLineEdit>(sheet, "monitorFile")->setText("/rules/m.monitor");
        // The answer is queued before the press, because the file request is made and answered
        // within the click.
        files.Answer("/rules/f.filter");
        Press(sheet, "browseFilter");
        EXPECT_EQ(Control<QLineEdit>(sheet, "filterFile")->text(), "/rules/f.filter");
        auto* device = Control<QComboBox>(sheet, "device");
        // "Wave Mapper" and the one device from asound.conf.
        ASSERT_EQ(device->count(), 2);
        EXPECT_EQ(device->itemText(0), "Wave Mapper");
        device->setFocus();
        QTest::keyClick(device, Qt::Key_Down); // the user's choice, as a key press makes it
        EXPECT_EQ(device->currentText(), "Corvale test output");
        sheet.SetActivePage(1);
        Control<QCheckBox>(sheet, "enableBlinking")->setChecked(false);
        Control<QCheckBox>(sheet, "toolbarText")->setChecked(false);
        Press(sheet, "okButton");
    });
    EXPECT_EQ(files.Requests().back().filter, "Filter files (*.filter)|*.filter|All files (*.*)|*.*||");
    EXPECT_EQ(StoredBytes("Option.General.Start Up"), "\1"s);
    EXPECT_EQ(StoredBytes("Option.General.Enable Sound"), "\0"s);
    // The id is not the list index: "Wave Mapper" takes index 0 with the id -1, so the device at
    // index 1 is stored as 0.
    EXPECT_EQ(StoredBytes("Option.Device ID"), U32(0));
    EXPECT_EQ(StoredBytes("Option.Filter File"), "/rules/f.filter");
    EXPECT_EQ(StoredBytes("Option.Monitor File"), "/rules/m.monitor");
    EXPECT_EQ(StoredBytes("Option.Interface.Enable Blinking"), "\0"s);
    EXPECT_EQ(StoredBytes("Option.Interface.Toolbar Text"), "\0"s);
    EXPECT_FALSE(frame.Tray()->IsBlinking()) << "turning blinking off stops a running blink";
    EXPECT_FALSE(frame.Tray()->Blink().Enabled());
    EXPECT_FALSE(frame.ToolbarTextShown());
    EXPECT_EQ(frame.ToolBar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(frame.Options().enableSound);
    EXPECT_EQ(frame.Options().deviceId, 0);

    // Run at log-on: the entry starts this very program.
    ASSERT_TRUE(fs::exists(AutostartFile()));
    EXPECT_EQ(ReadFile(AutostartFile()), AutostartEntryText(ProgramPath()).value());
    // Needs the desktop-file-validate tool on the machine; without it the shell returns a non-zero
    // status and the check fails. The quotes keep a path with spaces in one piece.
    EXPECT_EQ(std::system(("desktop-file-validate '" + AutostartFile().string() + "'").c_str()), 0);

    // Off again: the entry goes.
    WithSheet(frame, [&](CSheet& sheet) {
        // The second sheet starts from the options that the first one stored, so only this box has
        // to change.
        Control<QCheckBox>(sheet, "startUp")->setChecked(false);
        Press(sheet, "okButton");
    });
    EXPECT_FALSE(fs::exists(AutostartFile()));
    EXPECT_EQ(StoredBytes("Option.General.Start Up"), "\0"s);
}

TEST_F(OptionsSheetTest, AutostartEntryThatCannotBeWrittenIsTold)
{
    CMainFrame& frame = Start();
    // SetUp names this path in XDG_CONFIG_HOME but does not create it, so a plain file can take
    // its place. Making the autostart directory below it then fails with the system's "Not a
    // directory".
    std::ofstream(dir.Path() / "config") << "a file where the directory should be";
    WithSheet(frame, [&](CSheet& sheet) {
        Control<QCheckBox>(sheet, "startUp")->setChecked(true);
        Press(sheet, "okButton");
    });
    EXPECT_TRUE(frame.StatusPaneText(0).startsWith("Run at log-on cannot be set up: "))
        << frame.StatusPaneText(0).toStdString();
    EXPECT_TRUE(frame.StatusPaneText(0).endsWith("Not a directory"));
    // The option is stored although the entry could not be written; the failure shows only in the
    // status bar.
    EXPECT_EQ(StoredBytes("Option.General.Start Up"), "\1"s);
}

TEST_F(OptionsSheetTest, CancelStoresAndChangesNothing)
{
    CMainFrame& frame = Start();
    WithSheet(frame, [&](CSheet& sheet) {
        Control<QCheckBox>(sheet, "startUp")->setChecked(true);
        Control<QCheckBox>(sheet, "hide")->setChecked(true);
        auto* device = Control<QComboBox>(sheet, "device");
        device->setFocus();
        QTest::keyClick(device, Qt::Key_Down);
        sheet.SetActivePage(2);
        // Default on the Keyboard page changes the list on the sheet. The checks on the table
        // below show that neither the store nor the frame follows.
        Press(sheet, "defaultButton");
        Press(sheet, "cancelButton");
    });
    // A zero byte and not "(missing)": this value is in the store without any OK. The shortcut
    // table, in contrast, is written only by OK, so it is missing here.
    EXPECT_EQ(StoredBytes("Option.General.Start Up"), "\0"s);
    EXPECT_EQ(StoredBytes("AccelTable"), "(missing)");
    // The option starts switched off here, although Default on the Interface page switches it on.
    EXPECT_FALSE(frame.Options().hide);
    EXPECT_EQ(frame.Options().deviceId, -1);
    EXPECT_EQ(frame.Shortcuts().Entries(), CShortcutTable::BuiltIn());
    EXPECT_FALSE(fs::exists(AutostartFile()));
}

// ---- audio devices and Test

TEST_F(OptionsSheetTest, DeviceThatHasGoneShowsWaveMapperAndItsIdStaysUntilTheUserChooses)
{
    // Only id 0 exists in the test's ALSA configuration, so 7 stands for a device that was
    // unplugged.
    const int32_t gone = 7;
    Store("Option.Device ID", REG_DWORD, &gone, 4);
    CMainFrame& frame = Start();
    WithSheet(frame, [&](CSheet& sheet) {
        EXPECT_EQ(Control<QComboBox>(sheet, "device")->currentText(), "Wave Mapper");
        Press(sheet, "okButton");
    });
    // The list showed "Wave Mapper", but nobody touched it, so OK writes the old id back and the
    // device is found again once it returns.
    EXPECT_EQ(StoredBytes("Option.Device ID"), U32(7));

    WithSheet(frame, [&](CSheet& sheet) {
        auto* device = Control<QComboBox>(sheet, "device");
        device->setFocus();
        // Down and Up end on "Wave Mapper" again, the entry shown before. The key presses make it
        // the user's choice, so this time OK replaces 7 with -1.
        QTest::keyClick(device, Qt::Key_Down);
        QTest::keyClick(device, Qt::Key_Up);
        Press(sheet, "okButton");
    });
    EXPECT_EQ(StoredBytes("Option.Device ID"), U32(0xFFFFFFFF));
}

// Test plays the chosen file on the chosen device, whether sounds are enabled or not; a second
// Test while it plays starts nothing.
TEST_F(OptionsSheetTest, TestPlaysTheWholeAlarmSoundOnTheChosenDevice)
{
    const uint8_t off = 0;
    Store("Option.General.Enable Sound", REG_BINARY, &off, 1);
    const std::string wave = ReadFile(Beep());
    // The first 44 bytes are the WAV header, and the samples follow. The test device writes bare
    // samples, so only the part after the header can be compared with its file.
    ASSERT_GT(wave.size(), 44u);
    const std::string sound = wave.substr(44);
    CMainFrame& frame = Start();
    WithSheet(frame, [&](CSheet& sheet) {
        auto* device = Control<QComboBox>(sheet, "device");
        device->setFocus();
        QTest::keyClick(device, Qt::Key_Down);
        // One answer for each of the two presses below.
        files.Answer(QString::fromStdString(Beep()));
        files.Answer(QString::fromStdString(Beep()));
        Press(sheet, "test");
        Press(sheet, "test");
        // The device takes the sound in real time, so its file grows slowly. The wait keeps the
        // event loop running and gives up after ten seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(m_played).size() >= sound.size(); }, 10000));
        // Leaves time for a second playback to show itself. Its samples would make the file longer
        // than the sound and fail the size check below.
        QTest::qWait(300);
        Press(sheet, "okButton");
    });
    EXPECT_EQ(files.Requests().front().filter, "Windows PCM (*.wav)|*.WAV|All files (*.*)|*.*||");
    const std::string played = ReadFile(m_played);
    // The size is compared first for a readable message; the contents are compared inside
    // EXPECT_TRUE so that a failure does not print the binary data.
    EXPECT_EQ(played.size(), sound.size());
    EXPECT_TRUE(played == sound) << "the device did not get the alarm sound once, whole";
    EXPECT_TRUE(messageBoxes.takeRecords().empty());
}

TEST_F(OptionsSheetTest, TestTellsWhatCannotBePlayed)
{
    ::setenv("ALSA_CONFIG_PATH", (dir.Path() / "none.conf").c_str(), 1);
    const fs::path adpcm = dir.Path() / "adpcm.wav";
    std::string header = ReadFile(Beep()).substr(0, 44);
    // The tag is a little-endian 16-bit number at offset 20, so changing its low byte from 1 to 2
    // is enough. The rest of the header stays that of a valid file.
    header[20] = 2; // format tag 2: not PCM
    std::ofstream(adpcm, std::ios::binary) << header;

    CMainFrame& frame = Start();
    std::vector<RecordingMessageBoxes::Record> told;
    WithSheet(frame, [&](CSheet& sheet) {
        // No output device at all: the list holds "Wave Mapper" alone.
        auto* device = Control<QComboBox>(sheet, "device");
        ASSERT_EQ(device->count(), 1);
        EXPECT_EQ(device->currentText(), "Wave Mapper");
        files.Answer(QString::fromStdString(adpcm.string()));
        Press(sheet, "test");
        files.Answer(QString::fromStdString(Beep()));
        Press(sheet, "test");
        // takeRecords() hands over what has been recorded and empties the recorder, so each poll
        // has to add its records to `told`. The loop ends at two messages or more, and the exact
        // count is checked after the sheet has closed.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (auto& r : messageBoxes.takeRecords())
                    told.push_back(r);
                return told.size() >= 2;
            },
            10000));
    });
    ASSERT_EQ(told.size(), 2u);
    // The messages come in the order of the presses: the file with the wrong format first, then
    // the good file without a device.
    EXPECT_EQ(told[0].text, "Incorrect file format");
    // "Wave Mapper" plays on the ALSA device "default", which the empty configuration does not
    // define. The rest of the message is ALSA's own text and is not compared.
    EXPECT_TRUE(told[1].text.startsWith("audio device \"default\": ")) << told[1].text.toStdString();
}

// ---- keyboard

struct KeyCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores, and each case needs its own.
    const char* what;
    // Runs with the Keyboard page active; the test itself presses OK afterwards.
    std::function<void(CSheet&)> edit;
    std::vector<AccelEntry> stored; // among the stored entries
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int command; // what the key does afterwards, 0 for nothing
};

class OptionsKeyboardTest : public OptionsSheetTest, public ::testing::WithParamInterface<KeyCase>
{
protected:
    // Returns the id of the first command that the key runs, or 0 if it runs none. The key goes to
    // the connection list, so the frame's shortcuts have to work while a child window receives the
    // input.
    int PressInFrame(CMainFrame& frame, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QSignalSpy executed(frame.Commands(), &CommandTable::executed);
        QTest::keyClick(frame.ConnView()->List(), key, modifiers);
        return executed.isEmpty() ? 0 : executed.front().at(0).toInt();
    }
};

TEST_P(OptionsKeyboardTest, EditsAreStoredUsedAtOnceAndReadAtTheNextStart)
{
    const KeyCase& c = GetParam();
    CMainFrame& frame = Start();
    WithSheet(frame, [&](CSheet& sheet) {
        sheet.SetActivePage(2);
        c.edit(sheet);
        Press(sheet, "okButton");
    });
    const std::string bytes = StoredBytes("AccelTable");
    const AccelTable stored =
        DecodeShortcutTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The stored bytes decode to the very table that the frame is using, so the store and the
    // running program cannot drift apart at OK.
    EXPECT_EQ(stored, frame.Shortcuts().Entries());
    // Only the entries that the case is about are looked up; the others in the table may be
    // anything.
    for (const AccelEntry& entry : c.stored)
        EXPECT_NE(std::find(stored.begin(), stored.end(), entry), stored.end()) << entry.cmd;
    EXPECT_EQ(PressInFrame(frame, c.key, c.modifiers), c.command);
    // The first frame has to be gone before the next Start(), which then can take the shortcuts
    // only from the store. `frame` must not be used after this line.
    Stop();

    CMainFrame& again = Start();
    EXPECT_EQ(again.Shortcuts().Entries(), stored);
    EXPECT_EQ(PressInFrame(again, c.key, c.modifiers), c.command);
}

// Each expected entry is flags, key and command. The flags add up from FVIRTKEY 1, FNOINVERT 2,
// FSHIFT 4 and FCONTROL 8: Ctrl+Shift gives 0x0F, Ctrl alone 0x0B, and a bare function key 0x03.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsKeyboardTest,
    ::testing::Values(KeyCase{"AssignCtrlShiftXToTheArpSection",
                              [](CSheet& sheet) {
                                  Select(sheet, "View.System.ARP");
                                  Record(sheet, Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
                                  Press(sheet, "assign");
                                  // After Assign the list shows the control's own text.
                                  EXPECT_EQ(KeyText(sheet, "View.System.ARP"),
                                            Control<CHotKeyCtrl>(sheet, "hotKey")->HotKeyText());
                                  EXPECT_FALSE(KeyText(sheet, "View.System.ARP").isEmpty());
                              },
                              {{0x0F, 0x58, ID_SYS_ARP}},
                              Qt::Key_X,
                              Qt::ControlModifier | Qt::ShiftModifier,
                              ID_SYS_ARP},
                      KeyCase{"RemoveFileOpen",
                              [](CSheet& sheet) {
                                  EXPECT_EQ(KeyText(sheet, "File.Open"), "Ctrl + O");
                                  Select(sheet, "File.Open");
                                  // Selecting a row loads the command's present shortcut into the
                                  // hot-key control.
                                  EXPECT_EQ(Control<CHotKeyCtrl>(sheet, "hotKey")->HotKey(),
                                            QKeyCombination(Qt::ControlModifier, Qt::Key_O));
                                  // Remove keeps the command's entry but empties it, so {0x00, 0,
                                  // ID_FILE_OPEN} is stored and Ctrl+O stays off after a restart
                                  // too.
                                  Press(sheet, "remove");
                                  EXPECT_EQ(KeyText(sheet, "File.Open"), "");
                                  EXPECT_EQ(Control<CHotKeyCtrl>(sheet, "hotKey")->HotKey(),
                                            QKeyCombination());
                              },
                              {{0x00, 0, ID_FILE_OPEN}},
                              Qt::Key_O,
                              Qt::ControlModifier,
                              0},
                      KeyCase{"AssignWithoutASelectionChangesNothing",
                              [](CSheet& sheet) {
                                  // No row has been clicked, so neither button has a command to
                                  // act on and File.Open keeps its shortcut.
                                  Record(sheet, Qt::Key_W, Qt::ControlModifier);
                                  Press(sheet, "assign");
                                  Press(sheet, "remove");
                                  EXPECT_EQ(KeyText(sheet, "File.Open"), "Ctrl + O");
                              },
                              {{0x0B, 'O', ID_FILE_OPEN}},
                              Qt::Key_W,
                              Qt::ControlModifier,
                              0},
                      KeyCase{"OneCombinationForTwoCommandsKeepsBothTheFirstAnswers",
                              [](CSheet& sheet) {
                                  // Ctrl+W goes to both commands, and neither assignment takes it
                                  // from the other. Pressing it runs View.Statistics.TCP alone.
                                  for (const char* name : {"View.Statistics.TCP", "View.System.ARP"}) {
                                      Select(sheet, name);
                                      Record(sheet, Qt::Key_W, Qt::ControlModifier);
                                      Press(sheet, "assign");
                                  }
                              },
                              {{0x0B, 'W', ID_STAT_TCP}, {0x0B, 'W', ID_SYS_ARP}},
                              Qt::Key_W,
                              Qt::ControlModifier,
                              ID_STAT_TCP},
                      KeyCase{"DefaultGivesCloseConnectionF8",
                              [](CSheet& sheet) {
                                  // The command has no shortcut until Default gives it F8. The key
                                  // tried afterwards is Alt+1, which shows that the other
                                  // shortcuts still work after Default.
                                  EXPECT_EQ(KeyText(sheet, "Process.Close Connection"), "");
                                  Press(sheet, "defaultButton");
                                  EXPECT_EQ(KeyText(sheet, "Process.Close Connection"), "F8");
                              },
                              {{0x03, 0x77, ID_CLOSE_CONNECTION}},
                              Qt::Key_1,
                              Qt::AltModifier,
                              ID_CONN_ALL}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.what); });

// The hot-key control holds one combination: the last one pressed.
TEST_F(OptionsSheetTest, HotKeyHoldsTheLastCombinationPressed)
{
    CHotKeyCtrl edit;
    edit.show();
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit.HotKeyText(), "Ctrl+A") << "shown whole, not as the start of a sequence";
    QTest::keyClick(&edit, Qt::Key_F5);
    // A Qt key sequence can hold up to four combinations, so F5 pressed right after Ctrl+A could
    // have been added to it. It has to replace it instead.
    EXPECT_EQ(edit.keySequence().count(), 1);
    EXPECT_EQ(edit.HotKey(), QKeyCombination(Qt::Key_F5));
    EXPECT_EQ(edit.HotKeyText(), "F5");
}

// ---- commands

TEST_F(OptionsSheetTest, OptionsAndAboutAreEnabledInTheMenusAndTheTray)
{
    CMainFrame& frame = Start();
    for (int id : {ID_OPTIONS, ID_APP_ABOUT})
        EXPECT_TRUE(frame.Commands()->State(id).enabled) << id;
    // The tray menu has to hold the same QAction objects that the command table hands out, so the
    // enabled state checked above applies to it as well.
    const QList<QAction*> tray = frame.Commands()->Popup(161)->actions();
    for (int id : {ID_OPTIONS, ID_APP_ABOUT})
        EXPECT_TRUE(tray.contains(frame.Commands()->Action(id))) << id;
}

} // namespace
} // namespace corvale::test
