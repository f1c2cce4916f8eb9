// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar at a larger font: every button holds its whole caption, and a new window grows with the
// font so that the toolbar has room.
#include "core/app/MenuResources.h"
#include "gui/app/MainFrameFixture.h"
#include "gui/widgets/FontScale.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace corvale {
namespace {

// Between the caption and each of the button's edges, at the least.
constexpr int kCaptionMargin = 1;

class ToolbarFont : public test::MainFrameFixture
{
protected:
    void TearDown() override
    {
        MainFrameFixture::TearDown();
        QApplication::setFont(m_original);
    }
    // Each button's width against the caption it shows, in its font; the first too narrow one named.
    static ::testing::AssertionResult CaptionsFit(QToolBar& bar)
    {
        const int arrow = bar.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, &bar);
        for (const ToolbarSlot& slot : ToolbarSlots()) {
            if (slot.id == 0)
                continue;
            auto* button = bar.findChild<QToolButton*>(QString("toolButton%1").arg(slot.id));
            if (button == nullptr)
                return ::testing::AssertionFailure() << "no button " << slot.id;
            const int text = QFontMetrics(button->font()).horizontalAdvance(slot.caption);
            const int needed = text + 2 * kCaptionMargin + (slot.dropDown ? arrow : 0);
            if (button->width() < needed)
                return ::testing::AssertionFailure()
                       << slot.caption << " is " << button->width() << " wide and needs " << needed;
        }
        return ::testing::AssertionSuccess();
    }

    void UseFontOfPixels(int pixels)
    {
        QFont font = m_original;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    // A new window's size at the usual font: three quarters of the screen's usable area.
    static QSize UsualDefaultSize()
    {
        const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
        return {area.width() * 3 / 4, area.height() * 3 / 4};
    }

    const QFont m_original = QApplication::font();
};

TEST_F(ToolbarFont, ButtonsHoldTheirCaptionsAtOneAndAHalfTimesTheFont)
{
    QFont larger = m_original;
    larger.setPixelSize(kReferenceFontPixels * 3 / 2);
    QApplication::setFont(larger);
    CMainFrame& frame = Start();
    QToolBar& bar = *frame.ToolBar();
    EXPECT_TRUE(CaptionsFit(bar));
    auto* open = bar.findChild<QToolButton*>("toolButton57601");
    ASSERT_NE(open, nullptr);
    EXPECT_GE(open->minimumWidth(), 84) << "the 56 pixels of the usual font, grown";
    Stop();
}

TEST_F(ToolbarFont, ButtonsHoldTheirCaptionsAtTheUsualFont)
{
    QFont usual = m_original;
    usual.setPixelSize(kReferenceFontPixels);
    QApplication::setFont(usual);
    CMainFrame& frame = Start();
    EXPECT_TRUE(CaptionsFit(*frame.ToolBar()));
    EXPECT_EQ(frame.ToolBar()->findChild<QToolButton*>("toolButton57601")->minimumWidth(), 56);
    Stop();
}

TEST_F(ToolbarFont, ANewWindowAtTheUsualFontTakesThreeQuartersOfTheScreen)
{
    UseFontOfPixels(kReferenceFontPixels);
    EXPECT_EQ(Start().geometry().size(), UsualDefaultSize());
    Stop();
}

TEST_F(ToolbarFont, ANewWindowGrowsWithALargerFontWithinTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    UseFontOfPixels(kReferenceFontPixels * 3 / 2);
    const QRect shown = Start().frameGeometry();
    EXPECT_GT(shown.width(), UsualDefaultSize().width());
    EXPECT_GT(shown.height(), UsualDefaultSize().height());
    EXPECT_TRUE(area.contains(shown)) << "decorations included, on the screen's usable area";
    Stop();
}

TEST_F(ToolbarFont, AStoredPlacementWinsOverTheLargerFontsSize)
{
    const RectL stored{40, 30, 540, 430};
    Store("MainFrame.Window Size", REG_BINARY, &stored, sizeof stored);
    UseFontOfPixels(kReferenceFontPixels * 3 / 2);
    EXPECT_EQ(Start().frameGeometry(), QRect(40, 30, 500, 400));
    Stop();
}

} // namespace
} // namespace corvale
