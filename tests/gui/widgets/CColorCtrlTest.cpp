// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CColorCtrl.h"

#include "gui/widgets/ColorUtil.h"
#include "gui/widgets/QtTestApp.h"

#include <QApplication>
#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// Answers the colour dialog once it is up: picks `choice`, or cancels when it is invalid.
void AnswerColorDialog(QColor* shown, QColor choice)
{
    // Must be armed before the dialog is opened, because that call blocks in the dialog's own
    // event loop, and it is there that the timer fires. The lambda copies the pointer, so the
    // colour behind `shown` has to outlive the dialog.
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

TEST(ColorCtrlTest, PickStoresTheChoiceAndCancelChangesNothing)
{
    CColorCtrl swatch;
    swatch.SetColor(RGB(165, 255, 160));
    QColor shown;

    // A default-constructed QColor is invalid, which selects the cancel path.
    AnswerColorDialog(&shown, QColor());
    EXPECT_FALSE(swatch.Pick());
    EXPECT_EQ(shown, QColor(165, 255, 160)) << "the dialog opens on the swatch's colour";
    EXPECT_EQ(swatch.GetColor(), RGB(165, 255, 160));

    AnswerColorDialog(&shown, QColor(248, 96, 128));
    EXPECT_TRUE(swatch.Pick());
    // Red sits in the low byte: 248, 96, 128 gives 0xF8, 0x60, 0x80 and so 0x8060F8.
    EXPECT_EQ(swatch.GetColor(), 0x8060F8u);

    COLORREF value = 0x000000;
    AnswerColorDialog(&shown, QColor(1, 2, 3));
    // The static form needs no swatch and writes the choice into the caller's variable.
    EXPECT_TRUE(CColorCtrl::PickColor(nullptr, value));
    EXPECT_EQ(value, RGB(1, 2, 3));
}

TEST(ColorCtrlTest, PaintsARoundedSwatchAndReportsClicks)
{
    CColorCtrl swatch;
    EXPECT_EQ(swatch.GetColor(), 0xFFFFFFu);
    swatch.SetColor(0x702020);
    swatch.resize(40, 20);
    const QImage image = swatch.grab().toImage();
    // The middle shows the fill, the middle of the top edge the black border.
    EXPECT_EQ(image.pixelColor(20, 10), QColor(32, 32, 112));
    EXPECT_EQ(image.pixelColor(20, 0), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(0, 0), QColor(Qt::black)) << "the corners are rounded off";

    QSignalSpy clicked(&swatch, &CColorCtrl::clicked);
    QTest::mouseClick(&swatch, Qt::LeftButton, {}, {10, 10});
    // The space bar counts as a click too.
    QTest::keyClick(&swatch, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 2);
}

} // namespace
} // namespace corvale
