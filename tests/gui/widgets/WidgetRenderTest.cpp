// SPDX-License-Identifier: GPL-3.0-or-later
// Renders each widget offscreen the way a user first sees it. With CORVALE_RENDER_DIR set the pictures
// are written there as PNG files for a look by eye; the checks below hold either way.
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CCaptionBar.h"
#include "gui/widgets/CColorCtrl.h"
#include "gui/widgets/CFolderBarCtrl.h"
#include "gui/widgets/CSheet.h"
#include "gui/widgets/CSheetPage.h"
#include "gui/widgets/CViewEx.h"
#include "gui/widgets/QtTestApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEnterEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace corvale {
namespace {

// Builds widgets with sample content, shows them and grabs them as pictures. Each test fills its
// widget and passes it to Render, which waits until the window is exposed, lets waiting events run
// and then takes the image. A few states are also checked in code, such as the caption's fill, the
// selection mark and the colour of disabled text. For the rest a test asks little more than that
// the widget comes up.
QImage Render(QWidget& widget, const char* name)
{
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Handling one event can post another, such as a layout request that leads to a repaint, so
    // several rounds run before the picture is taken.
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    const QString dir = qEnvironmentVariable("CORVALE_RENDER_DIR");
    if (!dir.isEmpty()) {
        // Makes missing parent folders too, and is content when the folder is already there.
        QDir().mkpath(dir);
        image.save(dir + "/" + name + ".png");
    }
    return image;
}

QIcon ViewBarIcon(const char* name)
{
    // The macro has to be a string literal, as the compiler joins it with the rest of the path.
    // For "tcp" the name ends in res/icons/viewbar/tcp.svg.
    return QIcon(QStringLiteral(CORVALE_TEST_DATA "/../../res/icons/viewbar/%1.svg").arg(name));
}

TEST(WidgetRender, ConnectionsLikeView)
{
    CViewEx view(102);
    view.resize(640, 260);
    view.OnInitialUpdate();
    view.SetTitle("Connections");
    const char* headings[] = {"Protocol",       "Local Address", "Local Port",
                              "Remote Address", "Remote Port",   "Status"};
    const int widths[] = {60, 110, 75, 110, 75, 100};
    // Only the last column, Status, is centred.
    for (int i = 0; i < 6; ++i)
        view.InsertColumn(i, headings[i], widths[i], i == 5 ? Qt::AlignHCenter : Qt::AlignLeft);
    struct Row
    {
        QStringList texts;
        ItemColors colors;
    };
    const Row rows[] = {
        {{"TCP", "0.0.0.0", "ssh", "0.0.0.0", "0", "LISTEN"}, {0x000000, 0xFFFFFF}},
        {{"TCP", "192.168.1.20", "48122", "151.101.1.69", "https", "ESTABLISHED"}, {0x000000, 0xE1EDCB}},
        {{"TCP", "192.168.1.20", "48130", "140.82.112.3", "https", "TIME_WAIT"}, {0x000000, 0x8060F8}},
        {{"TCP", "127.0.0.1", "ipp", "0.0.0.0", "0", "LISTEN"}, {0x000000, 0xA0FFA5}},
        {{"UDP", "0.0.0.0", "bootpc", "*", "*", "N/A"}, {0x702020, 0xFFFFFF}},
        {{"UDP", "127.0.0.53", "domain", "*", "*", "N/A"}, {0x702020, 0xFFFFFF}},
    };
    for (const Row& row : rows)
        view.List()->InsertItem(-1, row.texts, row.colors);
    view.List()->SelectItem(3);
    const QImage image = Render(view, "view");
    // Three pixels in from the corner lies within the caption. Comparing rgb() values keeps
    // differences in how QColor stores a colour out of the check.
    EXPECT_EQ(image.pixelColor(3, 3).rgb(), view.Caption()->FillColor().rgb());

    // Moved by keyboard, the current row carries the focus frame across all columns.
    view.activateWindow();
    // Keyboard focus needs the active window, so without it the key presses below would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(view.List(), Qt::Key_Down);
    QTest::keyClick(view.List(), Qt::Key_Down, Qt::ControlModifier);
    Render(view, "view_keyboard");
    EXPECT_EQ(view.GetSelectionMark(), 2);
}

TEST(WidgetRender, CaptionStrips)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const char* titles[] = {"TCP Connections", "Statistics (centred)", "Tracer (right)"};
    for (int i = 0; i < 3; ++i) {
        auto* strip = new CCaptionBar(&page);
        strip->SetText(titles[i]);
        strip->SetAlignment(alignments[i]);
        layout->addWidget(strip);
    }
    auto* disabled = new CCaptionBar(&page);
    disabled->SetText("Disabled strip");
    // Kept apart from the three strips above, to show the greyed look beside the normal one.
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    auto* plain = new CCaptionBar(&page);
    plain->SetText("Style 0: no fill, widget font");
    plain->SetStyle(0);
    layout->addWidget(plain);
    page.resize(360, 170);
    Render(page, "caption");
    // A disabled strip writes its text in the colour of its frame.
    EXPECT_EQ(disabled->TextColorUsed(), disabled->FrameColor());
    // Style 0 changes the look only; the strip keeps the fixed height in the layout.
    EXPECT_EQ(plain->height(), CCaptionBar::kHeight);
}

TEST(WidgetRender, SheetWithSwatches)
{
    CSheet sheet("Connections Settings");
    auto* page = new CSheetPage("Colors");
    auto* grid = new QGridLayout(page);
    const char* names[] = {"TCP text", "TCP back", "UDP text", "UDP back",
                           "Spy text", "Spy back", "New back", "Removed back"};
    // Red is in the lowest byte, so 0x8060F8 is red 0xF8, green 0x60 and blue 0x80.
    const COLORREF colours[] = {0x000000, 0xFFFFFF, 0x702020, 0xFFFFFF,
                                0x000000, 0xA0FFA5, 0xE1EDCB, 0x8060F8};
    for (int i = 0; i < 8; ++i) {
        auto* swatch = new CColorCtrl(page);
        swatch->SetColor(colours[i]);
        // Fills downwards, four rows to a block, with label and swatch side by side. For i = 5 the
        // row is 1, the label goes to column 2 and the swatch to column 3.
        grid->addWidget(new QLabel(names[i], page), i % 4, (i / 4) * 2);
        grid->addWidget(swatch, i % 4, (i / 4) * 2 + 1);
    }
    // Row 4 is empty and takes the spare height, which keeps the four rows above it together.
    grid->setRowStretch(4, 1);
    sheet.AddPage(page);
    auto* general = new CSheetPage("General");
    auto* form = new QFormLayout(general);
    form->addRow("Refresh time:", new QSpinBox(general));
    form->addRow(new QCheckBox("Convert ports", general));
    sheet.AddPage(general);
    // An empty handler will do, since nothing here asks for help.
    sheet.SetHelpHandler([](const QString&) {});
    sheet.resize(420, 260);
    Render(sheet, "sheet");
}

void FillViewBar(CFolderBarCtrl& bar)
{
    const char* folders[] = {"Connections", "Statistics", "System", "Utilities"};
    for (const char* caption : folders)
        bar.AddFolder(caption);
    struct Item
    {
        // Counts from 0 in the order the folders were added, so 2 means "System"; the folders
        // therefore have to be added before the items.
        int folder;
        const char* caption;
        const char* icon;
    };
    const Item items[] = {
        {0, "TCP", "tcp"},
        {0, "UDP", "udp"},
        {0, "Settings", "settings"},
        {1, "TCP", "tcp"},
        {1, "UDP", "udp"},
        {1, "IP", "ip"},
        {1, "ICMP", "icmp"},
        {1, "Settings", "settings"},
        {2, "Network", "network"},
        {2, "Adapters", "adapters"},
        {2, "Interface", "interface"},
        {2, "Routes", "routes"},
        {2, "ARP", "arp"},
        {2, "Settings", "settings"},
        {3, "Ping", "ping"},
        {3, "Tracer", "tracer"},
    };
    for (const Item& item : items)
        bar.AddItem(item.folder, item.caption, ViewBarIcon(item.icon));
}

TEST(WidgetRender, ViewBar)
{
    CFolderBarCtrl large;
    FillViewBar(large);
    large.SetOpenFolder(2);
    large.resize(100, 520);
    const QImage image = Render(large, "viewbar32");
    QWidget* hovered = large.findChild<QWidget*>("item1");
    // The event below needs a real widget, so the test ends here if the bar has no child of that
    // name.
    ASSERT_NE(hovered, nullptr);
    // Sent by hand, so that the hover look does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), hovered->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(hovered, &enter);
    large.activateWindow();
    // The Tab reason tells Qt that the focus came by keyboard, the case in which styles draw a
    // focus frame.
    large.findChild<QWidget*>("item3")->setFocus(Qt::TabFocusReason);
    Render(large, "viewbar32_hover_focus");

    CFolderBarCtrl small;
    FillViewBar(small);
    small.SetIconSize(16);
    small.SetOpenFolder(1);
    small.resize(90, 330);
    Render(small, "viewbar16");

    CFolderBarCtrl cramped;
    FillViewBar(cramped);
    cramped.SetOpenFolder(2);
    // The same folder and width as the first bar, but 280 pixels high instead of 520, so its six
    // items have 240 pixels less.
    cramped.resize(100, 280);
    Render(cramped, "viewbar_scroll");
    EXPECT_FALSE(image.isNull());
}

} // namespace
} // namespace corvale
