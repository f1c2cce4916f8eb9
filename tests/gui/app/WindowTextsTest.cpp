// SPDX-License-Identifier: GPL-3.0-or-later
// The window module's own texts reach the user through the toolkit's translation: under a
// translator that marks every text it is asked for, each text a dialog shows is marked, unless it
// comes from the core's catalogs (which the window shows as they are) or is data.
#include "core/app/ShortcutTable.h"
#include "core/conn/AddressText.h"
#include "core/conn/ConnColumnSettings.h"
#include "core/conn/ConnDetails.h"
#include "core/conn/RuleListEditor.h"
#include "core/shared/CommandIds.h"
#include "core/shared/ProductInfo.h"
#include "core/shared/TextCatalogs.h"
#include "core/shared/WavePlayer.h"
#include "fakes/FakeIpHelper.h"
#include "fakes/RecordingMessageBoxes.h"
#include "fakes/ScriptedFileDialog.h"
#include "gui/app/CAboutDlg.h"
#include "gui/app/COptGeneral.h"
#include "gui/app/COptKeyboard.h"
#include "gui/conn/CConProperty.h"
#include "gui/conn/CConnGeneral.h"
#include "gui/conn/CConnRulePage.h"
#include "gui/conn/CConnSheetPages.h"
#include "gui/conn/CConnView.h"
#include "gui/conn/CDlgLogging.h"
#include "gui/manage/CDlgArpManager.h"
#include "gui/manage/CDlgIpConfig.h"
#include "gui/manage/CDlgRoute.h"
#include "gui/tools/CPingView.h"
#include "gui/tools/CTracerView.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CCaptionBar.h"
#include "gui/widgets/CSpinEdit.h"
#include "platform/Registry.h"
#include "platform/TempDir.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTranslator>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace corvale {
namespace {

using test::FakeIpHelper;
using test::RecordingMessageBoxes;
using test::ScriptedFileDialog;
using test::TempDir;

// Builds each dialog, page and tool view under a translator that puts these two brackets around
// whatever it is asked for, then reads the texts back from the widgets. A text without brackets
// was shown without asking for a translation, which is allowed only for catalog texts and for the
// data a case lists. The parameterised test applies this to a table of makers working on one set
// of fakes. Separate tests cover what such a sweep does not reach: a command's text, the property
// dialog, where names and data stand side by side, and a message with numbers in it.
constexpr char16_t kOpen = u'\u27e6';
constexpr char16_t kClose = u'\u27e7';

// Every text asked for comes back marked, so that a text shown without asking stands out.
class MarkingTranslator : public QTranslator
{
public:
    // A QTranslator without a loaded file reports itself empty, and installTranslator() returns
    // false for an empty translator, which would fail the assertion in SetUp().
    bool isEmpty() const override { return false; }
    // Context, disambiguation and count are ignored, so the mark depends on the source text alone:
    // "OK" comes back as "OK" between the two brackets.
    QString translate(const char*, const char* source, const char*, int) const override
    {
        return QString(kOpen) + QString::fromUtf8(source) + QString(kClose);
    }
};

// Both ends must carry their bracket, so a translated text with something untranslated added
// before or after it does not pass.
bool Marked(const QString& text)
{
    return text.startsWith(kOpen) && text.endsWith(kClose);
}

// The texts of the core's catalogs: shown as the catalogs have them.
QSet<QString> CatalogTexts()
{
    QSet<QString> texts;
    // The second argument is there only for its type: decltype(first)(i) turns the running index
    // into the enum that the catalog is indexed with, so one lambda serves catalogs with different
    // enums.
    const auto add = [&texts](const auto& catalog, auto first) {
        for (size_t i = 0; i < catalog.size(); ++i)
            texts.insert(QString::fromStdString(catalog[decltype(first)(i)]));
    };
    add(StatTexts(), StatText{});
    add(SysTexts(), SysText{});
    add(ConnTexts(), ConnText{});
    add(CommonTexts(), CommonText{});
    add(TracerTexts(), TracerText{});
    add(SettingsTexts(), SettingsText{});
    add(PingTexts(), PingText{});
    return texts;
}

// The optional columns' headings: the core's, as the list has them.
std::vector<QString> ExtraColumnHeadings()
{
    std::vector<QString> headings;
    // The range starts after the fixed columns and excludes ConnListColumnCount. The headings
    // serve as allowed data for the ConnectionsView case.
    for (int column = ConnColumnCount; column < ConnListColumnCount; ++column)
        headings.push_back(QString::fromUtf8(ExtraColumnHeading(column)));
    return headings;
}

// The rule list's headings: the core's.
std::vector<QString> RuleHeadings(RulePage page)
{
    // Called while the test parameters are built, before SetUp() installs the translator, so these
    // headings are collected without marks.
    std::vector<QString> headings;
    for (const RuleColumnSpec& column : RuleListColumns(page))
        headings.push_back(QString::fromStdString(column.heading));
    return headings;
}

// What the user reads on the widget and its children, each with where it was found.
std::vector<std::pair<QString, QString>> ShownTexts(const QWidget& top)
{
    // findChildren() returns descendants only, so the title of the top widget is added by hand. It
    // does not ask whether a child is visible, so texts on hidden widgets are checked as well.
    std::vector<std::pair<QString, QString>> shown{{QStringLiteral("window title"), top.windowTitle()}};
    for (const QWidget* widget : top.findChildren<QWidget*>()) {
        const QString where =
            QString::fromLatin1(widget->metaObject()->className()) + ' ' + widget->objectName();
        // The first matching type decides which text is read; push buttons and check boxes both
        // arrive through QAbstractButton. A line edit gives its placeholder, because its content
        // is input and not a text of the dialog.
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            shown.emplace_back(where, label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            shown.emplace_back(where, button->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            shown.emplace_back(where, group->title());
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            shown.emplace_back(where, edit->placeholderText());
        else if (const auto* caption = qobject_cast<const CCaptionBar*>(widget))
            shown.emplace_back(where, caption->Text());
        else if (const auto* list = qobject_cast<const CAdvListCtrl*>(widget)) {
            // Only the headings are read; the cells hold data.
            for (int column = 0; column < list->model()->columnCount(); ++column)
                shown.emplace_back(where + " heading",
                                   list->model()->headerData(column, Qt::Horizontal).toString());
        }
    }
    return shown;
}

// What the dialogs and pages work on; it outlives them.
struct Subjects
{
    FakeIpHelper ip;
    RecordingMessageBoxes boxes;
    ScriptedFileDialog files;
    CShortcutTable shortcuts;
    AppOptions options;
    std::unique_ptr<WavePlayer> testPlayer;
    ConnSettings connSettings;
    std::string soundFile;
    ConnRuleList rules;
    bool rulesEnabled = false;
    ConnViewOptions viewOptions;
    ConnColumnValues columns;
    // dir must stay above reg: members are built in the order of declaration, and reg takes its
    // path from dir. They go in reverse order, so the registry is gone before its directory.
    TempDir dir;
    Registry reg{dir.Path() / "registry.reg"};
};

// A tool view as the frame shows it: caption strip, list headings and pane.
template <typename View> std::unique_ptr<QWidget> ShownToolView(Subjects& s)
{
    // View has to be constructible from these three arguments in this order. The function then has
    // the signature of DialogCase::Make, and the Ping and Tracer cases pass it without a lambda.
    auto view = std::make_unique<View>(s.reg, s.files, s.boxes);
    view->OnInitialUpdate();
    return view;
}

struct DialogCase
{
    using Make = std::function<std::unique_ptr<QWidget>(Subjects&)>;
    DialogCase(const char* caseName, Make maker, std::vector<QString> shownData = {})
        : name(caseName), make(std::move(maker)), data(std::move(shownData))
    {
    }

    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters, digits or underscores. Only the pointer is kept, which is enough for string
    // literals.
    const char* name;
    // A function and not a finished widget: the cases are built before the translator is
    // installed, while the widget must be made after it to pick up marked texts.
    Make make;
    // Data the dialog shows, not texts of its own.
    std::vector<QString> data;
};

// GoogleTest finds this overload by the argument's namespace and uses it to print the parameter in
// its messages.
void PrintTo(const DialogCase& dialogCase, std::ostream* os)
{
    *os << dialogCase.name;
}

class WindowTexts : public ::testing::TestWithParam<DialogCase>
{
protected:
    // Installed before the test body makes a dialog, since texts set in a constructor are
    // translated at that moment.
    void SetUp() override { ASSERT_TRUE(QCoreApplication::installTranslator(&m_translator)); }
    void TearDown() override { QCoreApplication::removeTranslator(&m_translator); }

    MarkingTranslator m_translator;
    Subjects m_subjects;
};

TEST_P(WindowTexts, EveryTextTheDialogShowsIsTranslatedOrFromTheCatalogs)
{
    const DialogCase& dialogCase = GetParam();
    // Local to the test, so it is destroyed before m_subjects, which it works on.
    const std::unique_ptr<QWidget> dialog = dialogCase.make(m_subjects);
    const QSet<QString> catalogs = CatalogTexts();
    int marked = 0;
    for (const auto& [where, text] : ShownTexts(*dialog)) {
        // Skipped texts do not count towards marked, so catalog texts and data alone cannot make
        // the test pass.
        if (text.isEmpty() || catalogs.contains(text) ||
            std::find(dialogCase.data.begin(), dialogCase.data.end(), text) != dialogCase.data.end())
            continue;
        // An expectation and not an assertion, so that one run reports every unmarked text of the
        // dialog.
        EXPECT_TRUE(Marked(text)) << where.toStdString() << ": \"" << text.toStdString() << '"';
        marked += Marked(text) ? 1 : 0;
    }
    // The translator was in use at all: a dialog without a text of its own proves nothing.
    EXPECT_GT(marked, 0);
}

const SendCommand kNoSend;

// The last argument names each test after its case, so the first one runs as
// Dialogs/WindowTexts.EveryTextTheDialogShowsIsTranslatedOrFromTheCatalogs/Logging. A new dialog
// needs only another DialogCase here, with any data it shows listed as the third argument.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, WindowTexts,
    ::testing::Values(
        DialogCase{"Logging",
                   [](Subjects& s) { return std::make_unique<CDlgLogging>(ConnLogSettings{}, s.files); }},
        DialogCase{"Route", [](Subjects& s) { return std::make_unique<CDlgRoute>(s.ip, s.boxes, kNoSend); }},
        DialogCase{"Arp", [](Subjects& s) { return std::make_unique<CDlgArpManager>(s.ip, kNoSend); }},
        DialogCase{"IpConfig", [](Subjects& s) { return std::make_unique<CDlgIpConfig>(s.ip, kNoSend); }},
        DialogCase{"About",
                   [](Subjects&) { return std::make_unique<CAboutDlg>(); },
                   {QString::fromLatin1(kProductWebPage), QString::fromLatin1(kSupportAddress)}},
        DialogCase{"OptionsKeyboard",
                   [](Subjects& s) { return std::make_unique<COptKeyboard>(s.shortcuts); }},
        DialogCase{"OptionsGeneral",
                   [](Subjects& s) {
                       return std::make_unique<COptGeneral>(s.options, s.testPlayer, s.boxes, s.files);
                   }},
        DialogCase{"ConnectionsGeneral",
                   [](Subjects& s) {
                       return std::make_unique<CConnGeneral>(s.connSettings, s.soundFile, std::string(),
                                                             s.boxes, s.files);
                   }},
        DialogCase{
            "ConnectionsMonitor",
            [](Subjects& s) { return std::make_unique<CConnMonitor>(s.rules, s.rulesEnabled, s.boxes); },
            RuleHeadings(RulePage::Monitor)},
        DialogCase{"ConnectionsView",
                   [](Subjects& s) { return std::make_unique<CConnViewCtrl>(s.viewOptions, s.columns); },
                   ExtraColumnHeadings()},
        DialogCase{"Ping", ShownToolView<CPingView>}, DialogCase{"Tracer", ShownToolView<CTracerView>}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// Borrows the fixture for its translator and subjects only. There is no parameter in a TEST_F, so
// GetParam() must not be called here.
TEST_F(WindowTexts, TheToolViewsStartCommandIsTranslated)
{
    const std::unique_ptr<QWidget> view = ShownToolView<CPingView>(m_subjects);
    CommandState state;
    // The static_cast is not checked at run time; it holds because the view was made as a
    // CPingView just above.
    ASSERT_TRUE(static_cast<CToolView&>(*view).OnUpdateCommand(ID_TOOL_START, state));
    // The shortcut after the tab lies inside the brackets, so label and shortcut are translated as
    // one text.
    EXPECT_EQ(state.text, QString(kOpen) + "&Start\tAlt+S" + QString(kClose));
}

class NoAlerts : public ConnAlertSink
{
public:
    void RaiseAlarm(const ConnItem&) override {}
};

// The property dialog's texts of its own; what it shows of the connection is data.
TEST_F(WindowTexts, ThePropertyDialogsCaptionFieldNamesAndButtonsAreTranslated)
{
    m_subjects.ip.SetTcp(
        {{MIB_TCP_STATE_ESTAB, InetAddr("10.0.0.1"), NetPort(40000), InetAddr("192.0.2.7"), NetPort(21)}});
    NoAlerts alerts;
    CConnView view(m_subjects.reg, m_subjects.ip, alerts, m_subjects.boxes);
    view.OnInitialUpdate();
    // SelectItem(0) below needs this row to exist.
    ASSERT_EQ(view.GetItemCount(), 1);
    view.List()->SelectItem(0);
    // No names: the dialog shows the numbers.
    const std::unique_ptr<CConProperty> dialog(
        ShowProperties(view, &view, [](const IpAddress&, std::string&) { return false; }));
    // The dialog is declared after view and is therefore destroyed before it.
    ASSERT_NE(dialog, nullptr);

    EXPECT_TRUE(Marked(dialog->windowTitle())) << dialog->windowTitle().toStdString();
    // These are object names, not shown texts; renaming a button in the dialog means changing it
    // here too.
    for (const char* button : {"back", "next", "ok"}) {
        const QString text = dialog->findChild<QPushButton*>(QString::fromLatin1(button))->text();
        EXPECT_TRUE(Marked(text)) << button << ": " << text.toStdString();
    }
    for (const char* field :
         {"protocol", "localAddress", "localPort", "remoteAddress", "remotePort", "status"}) {
        auto* value = dialog->findChild<QLabel*>(QString::fromLatin1(field));
        auto* form = qobject_cast<QFormLayout*>(value->parentWidget()->layout());
        ASSERT_NE(form, nullptr);
        const QString label = qobject_cast<QLabel*>(form->labelForField(value))->text();
        EXPECT_TRUE(Marked(label)) << field << ": " << label.toStdString();
        EXPECT_FALSE(Marked(value->text())) << field << ": " << value->text().toStdString();
    }
}

TEST(WindowTextsMessages, TheRangeMessageIsTranslatedWithItsNumbers)
{
    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const QString message = RangeMessage(1, 9999);
    // Without the fixture, the test has to take its local translator out again itself; it does so
    // before the comparison.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(message, QString(kOpen) + "Please enter an integer between 1 and 9999." + QString(kClose));
}

} // namespace
} // namespace corvale
