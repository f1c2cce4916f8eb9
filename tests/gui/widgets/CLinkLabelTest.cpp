// SPDX-License-Identifier: GPL-3.0-or-later
// The link label as the user meets it: blue and underlined, red under the mouse, the hand cursor
// only over its text, a click on the text reported.
#include "gui/widgets/CLinkLabel.h"

#include "gui/widgets/QtTestApp.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// How many pixels of the picture are drawn in (nearly) exactly that colour.
int PixelsOf(const QImage& image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel may be off by up to 23, which lets in slightly smoothed pixels but not
            // blends with the background: for pure blue, (20, 10, 240) counts and (40, 40, 255)
            // does not.
            if (std::abs(c.red() - color.red()) < 24 && std::abs(c.green() - color.green()) < 24 &&
                std::abs(c.blue() - color.blue()) < 24)
                ++count;
        }
    }
    return count;
}

TEST(CLinkLabel, ColoursAndCursorFollowTheMouseOverTheText)
{
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    // Left-aligned and centred text lie at different places in the wide label, so a hit area fixed
    // to one side would fail in one of the two rounds.
    for (const Qt::Alignment alignment :
         {Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter), Qt::Alignment(Qt::AlignCenter)}) {
        SCOPED_TRACE(int(alignment));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* link = new CLinkLabel("https://brimwell.example/", &window);
        link->setAlignment(alignment);
        link->setMinimumWidth(400);
        layout->addWidget(link);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(link, &CLinkLabel::clicked);

        const QRect text = link->TextRect();
        ASSERT_TRUE(link->rect().contains(text));
        ASSERT_LT(text.width(), link->width() / 2) << "room beside the text";
        const QPoint overText = text.center();
        // Takes a point 20 pixels outside the text but still on the label: to the right of
        // left-aligned text, to the left of centred text.
        const QPoint besideText(alignment & Qt::AlignLeft ? text.right() + 20 : text.left() - 20,
                                text.center().y());

        EXPECT_FALSE(link->IsHover());
        QImage image = link->grab().toImage();
        // The underline alone runs along the whole text, so more than half its width in matching
        // pixels is a low bar.
        EXPECT_GT(PixelsOf(image, blue), text.width() / 2) << "blue text, underlined";
        EXPECT_EQ(PixelsOf(image, red), 0);

        QTest::mouseMove(link, overText);
        // The move may reach the label only through the event loop, so the state is awaited for up
        // to two seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return link->IsHover(); }, 2000));
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        image = link->grab().toImage();
        EXPECT_GT(PixelsOf(image, red), text.width() / 2);
        EXPECT_EQ(PixelsOf(image, blue), 0);

        QTest::mouseMove(link, besideText);
        QApplication::processEvents();
        // Hover covers the whole label, while the hand cursor and the click are limited to the
        // text.
        EXPECT_TRUE(link->IsHover());
        EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor) << "beyond the text the cursor is the arrow";

        QTest::mouseClick(link, Qt::LeftButton, {}, besideText);
        EXPECT_EQ(clicked.count(), 0);
        QTest::mouseClick(link, Qt::LeftButton, {}, overText);
        EXPECT_EQ(clicked.count(), 1);

        QTest::mouseMove(&window, QPoint(1, 1)); // the layout's margin, off the label
        EXPECT_TRUE(QTest::qWaitFor([&] { return !link->IsHover(); }, 2000));
        // Leaving the label brings back the colour as well as the cursor.
        EXPECT_EQ(link->TextColor(), blue);
        EXPECT_EQ(link->cursor().shape(), Qt::ArrowCursor);
    }
}

} // namespace
} // namespace corvale
