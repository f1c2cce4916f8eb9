// SPDX-License-Identifier: GPL-3.0-or-later
// The pages every settings sheet shares (View, Colors) and the number edit with its up-down control.
#include "fakes/RecordingMessageBoxes.h"
#include "gui/widgets/CColorCtrl.h"
#include "gui/widgets/CColorPage.h"
#include "gui/widgets/CListViewPage.h"
#include "gui/widgets/CSheet.h"
#include "gui/widgets/CSpinEdit.h"
#include "gui/widgets/ColorUtil.h"
#include "gui/widgets/QtTestApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// ---- number edit

struct StepCase
{
    const char* name;
    int start;
    // Signed: a negative count goes down, and one step is worth 100 in this suite.
    int steps;
    int expected;
};

class SpinEditStep : public ::testing::TestWithParam<StepCase>
{
};

// The start value may lie below the floor, because setValue takes it as it is; only a step pulls
// the number back into bounds.
TEST_P(SpinEditStep, MovesByItsStepAndNeverBelowItsFloor)
{
    const StepCase& c = GetParam();
    CSpinEdit edit(100, 100);
    edit.setValue(c.start);
    edit.stepBy(c.steps);
    EXPECT_EQ(edit.value(), c.expected);
}

// A step lands on the floor when it would pass it: 150 - 100 = 50 becomes 100, and 1000 - 30 * 100
// = -2000 becomes 100 as well. From 50 a step down even raises the number to 100. Upwards only the
// edit's own maximum stops it, so 120000 + 100 gives 120100, though CheckRange would refuse that
// below.
INSTANTIATE_TEST_SUITE_P(Cases, SpinEditStep,
                         ::testing::Values(StepCase{"DownFrom150", 150, -1, 100},
                                           StepCase{"DownFromTheFloor", 100, -1, 100},
                                           StepCase{"DownFromBelowTheFloor", 50, -1, 100},
                                           StepCase{"Up", 100, 1, 200},
                                           StepCase{"UpPastTheAcceptedRange", 120000, 1, 120100},
                                           StepCase{"ManyStepsDown", 1000, -30, 100},
                                           StepCase{"AtTheTopOfTheEdit", CSpinEdit::kDefaultMaximum, 1,
                                                    CSpinEdit::kDefaultMaximum}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpinEditTest, ArrowsAndKeysStepTypingIsFree)
{
    CSpinEdit edit(100, 100);
    edit.show();
    edit.setValue(150);
    // The down arrow stays active at the floor, so that it can be pressed and hold the value there.
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.value(), 100);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.value(), 100);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.value(), 200);

    // A number the check will refuse can be typed.
    edit.selectAll();
    // The keys replace the selected text, so the edit holds 50 and not old and new digits in a
    // row. The floor of 100 binds steps only, so the 50 stays.
    QTest::keyClicks(&edit, "50");
    EXPECT_EQ(edit.value(), 50);
    // Both characters are dropped one by one, and the digits typed before them are left alone.
    QTest::keyClicks(&edit, "x-");
    EXPECT_EQ(edit.text(), "50") << "digits only";
}

TEST(SpinEditTest, RangeCheckTellsTheRangeAndKeepsTheFocus)
{
    test::RecordingMessageBoxes boxes;
    QWidget page;
    auto* edit = new CSpinEdit(100, 100, &page);
    auto* other = new QLineEdit(&page);
    page.show();
    // The focus starts elsewhere, so that the last check of this test can tell that CheckRange
    // moved it.
    other->setFocus();

    // Both ends belong to the range: 100 and 120000 themselves pass, and no box is shown for them.
    for (int ok : {100, 1000, 120000}) {
        edit->setValue(ok);
        EXPECT_TRUE(edit->CheckRange(boxes, 100, 120000)) << ok;
    }
    EXPECT_TRUE(boxes.takeRecords().empty());

    // 99 and 120001 miss the range by one. The edit accepts each of these numbers without changing
    // it, so the refusal comes from CheckRange alone.
    for (int refused : {0, 50, 99, 120001}) {
        edit->setValue(refused);
        EXPECT_FALSE(edit->CheckRange(boxes, 100, 120000)) << refused;
        // Taking the records must also clear them, since each round expects exactly one.
        const auto records = boxes.takeRecords();
        ASSERT_EQ(records.size(), 1u) << refused;
        EXPECT_EQ(records[0].icon, QMessageBox::Warning);
        EXPECT_EQ(records[0].text, "Please enter an integer between 100 and 120000.");
    }
    // Asks the page for its focus child, which Qt remembers even while the window is not the
    // active one.
    EXPECT_EQ(page.focusWidget(), edit) << "the refused number has the focus";
}

TEST(SpinEditTest, PlainNumberEditHasNoSteps)
{
    // The last argument switches stepping off: the buttons go, and the up key must leave 40 as it
    // is.
    CSpinEdit edit(1, 0, nullptr, false);
    edit.setValue(40);
    EXPECT_EQ(edit.buttonSymbols(), QAbstractSpinBox::NoButtons);
    edit.show();
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.value(), 40);
}

// ---- View page

class ListViewPageTest : public ::testing::Test
{
protected:
    ListViewPageTest() : page(Config(), widths, fullRow, gridlines) { page.OnInitPage(); }

    // Static, because the constructor calls it while the fixture is still being built.
    static CListViewPage::Config Config()
    {
        CListViewPage::Config config;
        config.columns = {"Name", "Description", "State"};
        // Each default differs from the stored width of its column (50 and 70, 325 and 300, 200
        // and 180), so a check can tell which of the two the page shows.
        config.defaultWidths = {50, 325, 200};
        return config;
    }
    QComboBox* Columns() { return page.findChild<QComboBox*>("columnList"); }
    CSpinEdit* Width() { return page.findChild<CSpinEdit*>("columnWidth"); }
    QCheckBox* Box(const char* name) { return page.findChild<QCheckBox*>(name); }
    // Goes through key events as a user would; selecting first makes the new digits replace the
    // old width.
    void TypeWidth(const QString& text)
    {
        Width()->selectAll();
        QTest::keyClicks(Width(), text);
    }

    std::vector<int32_t> widths{70, 300, 180};
    bool fullRow = false;
    bool gridlines = true;
    // Declared last on purpose: members are built in the order of declaration, and the page is
    // handed the three values above. OnApply writes to them, so they must also outlive it.
    CListViewPage page;
};

TEST_F(ListViewPageTest, OpensOnTheFirstColumnWithTheStoredValues)
{
    EXPECT_EQ(page.Title(), "View");
    // The later lines use the pointer, so a missing list has to end the test here.
    ASSERT_NE(Columns(), nullptr);
    ASSERT_EQ(Columns()->count(), 3);
    EXPECT_EQ(Columns()->itemText(0), "Name");
    EXPECT_EQ(Columns()->itemText(2), "State");
    EXPECT_EQ(Columns()->currentIndex(), 0);
    EXPECT_EQ(Width()->value(), 70);
    EXPECT_EQ(Box("fullRow")->text(), "Select a full row");
    EXPECT_EQ(Box("gridlines")->text(), "Displays gridlines around items and subitems");
    EXPECT_FALSE(Box("fullRow")->isChecked());
    EXPECT_TRUE(Box("gridlines")->isChecked());

    QStringList groups;
    for (const QGroupBox* group : page.findChildren<QGroupBox*>())
        groups << group->title();
    EXPECT_EQ(groups, (QStringList{"Columns", "List View"}));
    QStringList labels;
    for (const QLabel* label : page.findChildren<QLabel*>())
        labels << label->text();
    // Only asks that the caption is among the labels, so further labels or another order do no
    // harm.
    EXPECT_TRUE(labels.contains("Selected column:"));
    EXPECT_TRUE(labels.contains("Column width (in pixels):"));
}

TEST_F(ListViewPageTest, EachTypedWidthBelongsToTheSelectedColumnAndOnlyOkStoresThem)
{
    page.show();
    Columns()->setCurrentIndex(1);
    EXPECT_EQ(Width()->value(), 300);
    TypeWidth("412");
    Columns()->setCurrentIndex(2);
    EXPECT_EQ(Width()->value(), 180);
    // A width has no floor of 100 as the number edit above has; 9 is kept as typed.
    TypeWidth("9");
    Columns()->setCurrentIndex(1);
    EXPECT_EQ(Width()->value(), 412) << "the width typed for a column stays with it";
    // Column 0 was never edited and keeps its stored 70, while the other two carry what was typed
    // for them.
    EXPECT_EQ(page.Widths(), (std::vector<int32_t>{70, 412, 9}));
    EXPECT_EQ(widths, (std::vector<int32_t>{70, 300, 180})) << "nothing is stored before OK";

    Box("fullRow")->setChecked(true);
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(widths, (std::vector<int32_t>{70, 412, 9}));
    EXPECT_TRUE(fullRow);
    // The box was not touched, so applying writes back the value it was loaded with.
    EXPECT_TRUE(gridlines);
}

TEST_F(ListViewPageTest, DefaultRestoresWidthsAndBoxesAndShowsTheSelectedColumn)
{
    // With fullRow stored as false and gridlines cleared here, both boxes are off before the
    // reset, so finding both on shows that the reset set them.
    Box("gridlines")->setChecked(false);
    Columns()->setCurrentIndex(2);
    page.OnDefault();
    EXPECT_EQ(Columns()->currentIndex(), 2);
    EXPECT_EQ(Width()->value(), 200);
    EXPECT_EQ(page.Widths(), (std::vector<int32_t>{50, 325, 200}));
    EXPECT_TRUE(Box("fullRow")->isChecked());
    EXPECT_TRUE(Box("gridlines")->isChecked());
    // The reset works on the page's copy; the caller's vector changes with OnApply only.
    EXPECT_EQ(widths, (std::vector<int32_t>{70, 300, 180}));
}

TEST_F(ListViewPageTest, ReopeningStartsFromTheStoredValuesAgain)
{
    Columns()->setCurrentIndex(1);
    // Puts an edit into the page's copy which the second OnInitPage has to throw away, along with
    // the selected column.
    Width()->setValue(5);
    page.OnInitPage(); // the sheet was cancelled and opens again
    EXPECT_EQ(Columns()->currentIndex(), 0);
    EXPECT_EQ(page.Widths(), (std::vector<int32_t>{70, 300, 180}));
}

TEST(ListViewPage, StoredWidthsOfAnotherCountFitTheColumns)
{
    std::vector<int32_t> widths{10};
    bool fullRow = true, gridlines = true;
    CListViewPage::Config config;
    config.columns = {"Name", "#", "Description", "Value"};
    config.defaultWidths = {60, 20, 325, 150};
    CListViewPage page(config, widths, fullRow, gridlines);
    page.OnInitPage();
    // The one stored width keeps its place and the missing ones are filled with 0, not with the
    // defaults 20, 325 and 150.
    EXPECT_EQ(page.Widths(), (std::vector<int32_t>{10, 0, 0, 0}));
    ASSERT_TRUE(page.OnApply());
    // Applying stores one width for each column, so the caller's vector grows from one entry to
    // four.
    EXPECT_EQ(widths.size(), 4u);
}

// ---- Colors page

// Answers the colour dialog once it is up: picks `choice`, or cancels when it is invalid.
void AnswerColorDialog(QColor* shown, QColor choice)
{
    // Must be called before the click that opens the dialog, because that click does not return
    // until the dialog closes. The timer then fires inside the dialog's own event loop. The
    // captures are copies, since this function has returned by then; what `shown` points to has to
    // live until the dialog is closed.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        *shown = dialog->currentColor();
        if (choice.isValid()) {
            dialog->setCurrentColor(choice);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

class ColorPageTest : public ::testing::Test
{
protected:
    ColorPageTest() : page(Config()) { page.OnInitPage(); }

    // Not static, unlike the one for the View page, because the entries hold the addresses of this
    // fixture's colours.
    CColorPage::Config Config()
    {
        CColorPage::Config config;
        // Each entry gives the caption, the number of the swatch, where the colour is stored and
        // its default. The number is the key for Color() and also ends the object name, as in
        // "swatch1198".
        config.text = {{"TCP", 1198, &tcpText, 0x202020}, {"UDP", 1189, &udpText, 0x30140A}};
        config.back = {{"TCP", 1192, &tcpBack, 0xFFFFFF}};
        return config;
    }

    // Three different values, none of them a default, so that a swatch tied to the wrong colour
    // shows up.
    COLORREF tcpText = 0x000001;
    COLORREF udpText = 0x000002;
    COLORREF tcpBack = 0x000003;
    CColorPage page;
};

TEST_F(ColorPageTest, SwatchesInTheirGroupsShowTheStoredColours)
{
    EXPECT_EQ(page.Title(), "Colors");
    const auto groups = page.findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->title(), "Text Color");
    EXPECT_EQ(groups[1]->title(), "Background Color");
    EXPECT_EQ(groups[0]->findChildren<CColorCtrl*>().size(), 2);
    ASSERT_EQ(groups[1]->findChildren<CColorCtrl*>().size(), 1);
    EXPECT_EQ(groups[1]->findChildren<CColorCtrl*>()[0]->objectName(), "swatch1192");
    // The labels come in the order of the configured entries.
    const auto labels = groups[0]->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), "TCP");
    EXPECT_EQ(labels[1]->text(), "UDP");

    EXPECT_EQ(page.findChild<CColorCtrl*>("swatch1198")->GetColor(), 0x000001u);
    EXPECT_EQ(page.findChild<CColorCtrl*>("swatch1189")->GetColor(), 0x000002u);
    EXPECT_EQ(page.findChild<CColorCtrl*>("swatch1192")->GetColor(), 0x000003u);
}

TEST_F(ColorPageTest, PickingChangesTheCopyOnlyOkStoresIt)
{
    CColorCtrl* swatch = page.findChild<CColorCtrl*>("swatch1189");
    QColor shown;
    // A default QColor is invalid, which makes the helper cancel the dialog.
    AnswerColorDialog(&shown, QColor());
    emit swatch->clicked();
    // The dialog opens on the swatch's present colour, not on the default 0x30140A.
    EXPECT_EQ(shown, ToQColor(0x000002));
    EXPECT_EQ(page.Color(1189), 0x000002u) << "Cancel changes nothing";

    AnswerColorDialog(&shown, QColor(0x10, 0x20, 0x30));
    emit swatch->clicked();
    // A COLORREF holds red in its lowest byte and blue in the third, so red 0x10, green 0x20 and
    // blue 0x30 read as 0x302010.
    EXPECT_EQ(page.Color(1189), 0x302010u);
    EXPECT_EQ(swatch->GetColor(), 0x302010u);
    EXPECT_EQ(udpText, 0x000002u);

    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(udpText, 0x302010u);
    EXPECT_EQ(tcpText, 0x000001u);
    EXPECT_EQ(tcpBack, 0x000003u);
}

TEST_F(ColorPageTest, DefaultRestoresEveryDefaultColour)
{
    page.OnDefault();
    EXPECT_EQ(page.findChild<CColorCtrl*>("swatch1198")->GetColor(), 0x202020u);
    EXPECT_EQ(page.Color(1189), 0x30140Au);
    EXPECT_EQ(page.Color(1192), 0xFFFFFFu);
    EXPECT_EQ(tcpText, 0x000001u) << "nothing is stored before OK";
    // Loading again drops the unsaved reset: 1198 goes from its default 0x202020 back to the
    // stored value.
    page.OnInitPage();
    EXPECT_EQ(page.Color(1198), 0x000001u);
}

TEST(ColorPage, CaptionsOfAnotherSheet)
{
    COLORREF colour = 0;
    CColorPage::Config config;
    config.title = "Colours";
    config.textGroup = "Text";
    config.backGroup = "Back";
    config.back = {{"New Item", 1132, &colour, 0xE1EDCB}};
    CColorPage page(config);
    EXPECT_EQ(page.Title(), "Colours");
    const auto groups = page.findChildren<QGroupBox*>();
    // No text colours are configured here, yet the page still makes both groups.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->title(), "Text");
    EXPECT_EQ(groups[1]->title(), "Back");
    // A number that no entry uses gives colour 0 and a null swatch.
    EXPECT_EQ(page.Color(1), 0u);
    EXPECT_EQ(page.SwatchCtrl(1), nullptr);
}

// The pages in a sheet: Default resets only the page shown; Cancel stores nothing.
TEST(SettingsPagesInASheet, DefaultThenCancelLeavesTheValues)
{
    std::vector<int32_t> widths{1, 2};
    bool fullRow = false, gridlines = false;
    COLORREF colour = 0x123456;
    CListViewPage::Config view;
    view.columns = {"A", "B"};
    view.defaultWidths = {50, 60};
    CColorPage::Config colours;
    colours.text = {{"A", 7, &colour, 0xFFFFFF}};

    CSheet sheet("Settings");
    auto* viewPage = new CListViewPage(view, widths, fullRow, gridlines);
    auto* colourPage = new CColorPage(colours);
    sheet.AddPage(viewPage);
    sheet.AddPage(colourPage);
    // Queued before DoModal, which blocks until the sheet closes; the lambda runs inside its event
    // loop and has to press a button that ends it.
    QTimer::singleShot(0, &sheet, [&] {
        sheet.findChild<QPushButton*>("defaultButton")->click();
        EXPECT_EQ(viewPage->Widths(), (std::vector<int32_t>{50, 60}));
        EXPECT_EQ(colourPage->Color(7), 0x123456u) << "only the shown page is reset";
        sheet.findChild<QPushButton*>("cancelButton")->click();
    });
    // The argument picks the page shown first: 0 is the View page, 1 the Colors page, in the order
    // they were added.
    EXPECT_EQ(sheet.DoModal(0), QDialog::Rejected);
    EXPECT_EQ(widths, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(fullRow);
    EXPECT_EQ(colour, 0x123456u);

    // The same sheet runs a second time, so its pages have to load the stored values afresh.
    QTimer::singleShot(0, &sheet, [&] {
        sheet.findChild<QPushButton*>("defaultButton")->click();
        sheet.findChild<QPushButton*>("okButton")->click();
    });
    EXPECT_EQ(sheet.DoModal(1), QDialog::Accepted);
    EXPECT_EQ(colour, 0xFFFFFFu);
    // It also shows that the 50 and 60 from the cancelled run did not survive in the page's copy
    // to be stored by this OK.
    EXPECT_EQ(widths, (std::vector<int32_t>{1, 2})) << "the View page was not reset this time";
}

} // namespace
} // namespace corvale
