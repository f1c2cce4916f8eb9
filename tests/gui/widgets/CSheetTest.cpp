// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CSheet.h"

#include "gui/widgets/CSheetPage.h"
#include "gui/widgets/QtTestApp.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// A page over one stored number whose default is 5; it refuses values above `limit`.
class NumberPage : public CSheetPage
{
public:
    // The page keeps a reference to the number, not a copy, so OnApply writes straight into the
    // caller's variable, which must outlive the page.
    NumberPage(const QString& title, int& stored, int limit = 100)
        : CSheetPage(title), m_stored(stored), m_limit(limit), spin(new QSpinBox(this))
    {
        // The range reaches far past the limits of 100 and 50, because a spin box clamps what it
        // is given: 60 has to get in before OnValidate can refuse it.
        spin->setRange(0, 1000);
        (new QVBoxLayout(this))->addWidget(spin);
    }
    void OnInitPage() override { spin->setValue(m_stored); }
    void OnDefault() override { spin->setValue(5); }
    bool OnValidate() override { return spin->value() <= m_limit; }
    bool OnApply() override
    {
        m_stored = spin->value();
        return true;
    }
    QString HelpTopic() const override { return "topic-" + Title(); }

    int& m_stored;
    int m_limit;
    QSpinBox* spin;
};

class SheetTest : public ::testing::Test
{
protected:
    // The pages refer to a and b, which are declared before the sheet and so are destroyed after
    // it.
    SheetTest() : sheet("Settings")
    {
        first = new NumberPage("General", a);
        second = new NumberPage("View", b, 50);
        sheet.AddPage(first);
        sheet.AddPage(second);
    }
    QPushButton* Button(const char* name) { return sheet.findChild<QPushButton*>(name); }
    // Runs the sheet, doing `steps` once it shows.
    int Run(int page, std::function<void()> steps)
    {
        // The timer is queued before DoModal blocks and fires once its event loop runs. Steps that
        // leave the sheet open would keep that loop going forever, so Cancel is clicked for them
        // and Run returns Rejected.
        QTimer::singleShot(0, &sheet, [&, steps] {
            steps();
            if (sheet.isVisible())
                Button("cancelButton")->click();
        });
        return sheet.DoModal(page);
    }

    int a = 9;
    int b = 20;
    CSheet sheet;
    NumberPage* first;
    NumberPage* second;
};

TEST_F(SheetTest, ButtonsInOrderWithTheirTexts)
{
    const char* names[] = {"defaultButton", "okButton", "cancelButton", "helpButton"};
    const char* texts[] = {"&Default", "&OK", "&Cancel", "&Help"};
    sheet.show();
    // Starting at -1 lets the first button sit at x 0 and still pass.
    int x = -1;
    for (int i = 0; i < 4; ++i) {
        QPushButton* button = Button(names[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), texts[i]);
        EXPECT_GT(button->x(), x) << names[i];
        x = button->x();
    }
    EXPECT_TRUE(Button("okButton")->isDefault());
    EXPECT_FALSE(Button("helpButton")->isEnabled()) << "no help handler yet";
}

TEST_F(SheetTest, DefaultThenCancelChangesNothing)
{
    const int result = Run(1, [&] {
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(second->spin->value(), 20);
        Button("defaultButton")->click();
        EXPECT_EQ(second->spin->value(), 5);
        EXPECT_EQ(first->spin->value(), 9) << "only the page shown is reset";
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(a, 9);
    EXPECT_EQ(b, 20);
}

TEST_F(SheetTest, DefaultThenOkStoresTheDefaults)
{
    // Only page 0 is reset, so a goes from 9 to 5 while the second spin box still holds 20.
    const int result = Run(0, [&] {
        Button("defaultButton")->click();
        Button("okButton")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 20);
}

TEST_F(SheetTest, RefusedPageKeepsTheSheetOpenAndEveryValue)
{
    // The first page would accept 7, but 60 is above the second page's 50. If pages were applied
    // one by one as they validate, a would already be 7, so 9 proves that validation of both comes
    // before any storing.
    const int result = Run(0, [&] {
        first->spin->setValue(7);
        second->spin->setValue(60); // above the page's limit
        Button("okButton")->click();
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the refusing page is shown";
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(a, 9) << "no page took its values";
    EXPECT_EQ(b, 20);
}

TEST_F(SheetTest, HelpOpensTheShownPagesTopic)
{
    QStringList topics;
    // The handler refers to a local list while the sheet belongs to the fixture, so Help must not
    // be clicked after this body ends.
    sheet.SetHelpHandler([&](const QString& topic) { topics << topic; });
    Run(1, [&] {
        EXPECT_TRUE(Button("helpButton")->isEnabled());
        Button("helpButton")->click();
    });
    EXPECT_EQ(topics, QStringList{"topic-View"});
}

} // namespace
} // namespace corvale
