// SPDX-License-Identifier: GPL-3.0-or-later
// The list base under a dark palette and a larger font: default colours and sizes follow, the user's stay.
#include "core/shared/PaletteColours.h"
#include "core/shared/SettingsTable.h"
#include "gui/widgets/CAdvListCtrl.h"
#include "gui/widgets/CCaptionBar.h"
#include "gui/widgets/CColorCtrl.h"
#include "gui/widgets/CColorPage.h"
#include "gui/widgets/CFolderBarCtrl.h"
#include "gui/widgets/CFolderBarItem.h"
#include "gui/widgets/CViewEx.h"
#include "gui/widgets/ColorUtil.h"
#include "gui/widgets/FontScale.h"
#include "gui/widgets/PlaceholderPalette.h"
#include "gui/widgets/QtTestApp.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace corvale {
namespace {

constexpr const char* kKey = "Software\\Brimwell\\Corvale\\Test\\";
constexpr int kLargerFontPixels = 18;    // 1.5 times the reference
// A COLORREF keeps red in its lowest byte, so this is full red and full green with no blue. By the
// same order 0x702020 is a dark blue.
constexpr COLORREF kUserBack = 0x00FFFF; // yellow, which the user picked

// A view's colours and widths as its section keeps them; made before the view, holding the defaults.
struct Section
{
    COLORREF udpText = 0x702020;
    COLORREF udpBack = 0xFFFFFF;
    COLORREF newBack = 0xE1EDCB;
    std::vector<int32_t> widths = {60, 110, 75};
};

class StoredValuesView : public CViewEx
{
public:
    // The table points into the section, so the section must outlive the view, and a later change
    // to a field is seen through the table. The table is a member and is built after the base
    // class, which is why it is handed over in the body.
    explicit StoredValuesView(Section& section)
        : CViewEx(102), m_table(kKey, {{"Color.UDP text", REG_BINARY, &section.udpText},
                                       {"Color.UDP back", REG_BINARY, &section.udpBack},
                                       {"Color.New back", REG_BINARY, &section.newBack},
                                       {kColumnWidthValue, REG_BINARY, &section.widths}})
    {
        SetStoredValues(m_table);
    }

private:
    SettingsTable m_table;
};

// No PlaceholderText is set here; the hint test relies on that for its cases without a hint colour
// and adds one itself for the last case.
QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(49, 54, 59));
    dark.setColor(QPalette::WindowText, QColor(252, 252, 252));
    dark.setColor(QPalette::Base, QColor(35, 38, 41));
    dark.setColor(QPalette::Text, QColor(252, 252, 252));
    dark.setColor(QPalette::Button, QColor(49, 54, 59));
    dark.setColor(QPalette::ButtonText, QColor(252, 252, 252));
    return dark;
}

// This asks the model for the colour a row is displayed with, which may differ from the stored
// pair that GetItemColors returns.
COLORREF Shown(CAdvListCtrl& list, int row, int role)
{
    const QModelIndex index = list.model()->index(row, 0);
    return ToColorRef(list.model()->data(index, role).value<QBrush>().color());
}

class ViewPaletteTest : public ::testing::Test
{
protected:
    // The names serve as row indexes, so they must stay in the order in which SetUp inserts the
    // rows.
    enum Row
    {
        Plain,
        Fresh,
        Chosen
    };

    void SetUp() override
    {
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.OnInitialUpdate();
        // The widths equal the section's defaults, so these columns count as never resized by the
        // user.
        for (int column = 0; column < 3; ++column)
            view.InsertColumn(column, QString("C%1").arg(column), section.widths[size_t(column)]);
        List().InsertItem(-1, QStringList{"plain", "x", "y"}, ItemColors{section.udpText, section.udpBack});
        List().InsertItem(-1, QStringList{"new", "x", "y"}, ItemColors{section.udpText, section.newBack});
        // The user's back colour, as a settings OK would store it and recolour the rows.
        section.udpBack = kUserBack;
        // Plain and Fresh were inserted with the default colours and keep them; only this row gets
        // the yellow. That leaves one row for each case: default back, default highlight and
        // user's choice.
        List().InsertItem(-1, QStringList{"chosen", "x", "y"}, ItemColors{section.udpText, section.udpBack});
    }
    // The application palette is global and would otherwise leak into the tests that follow.
    void TearDown() override { QApplication::setPalette(m_original); }

    CAdvListCtrl& List() { return *view.List(); }
    // The colours come from the list's own palette, so they follow a palette set on the view as
    // well as one set on the application.
    ListPalette Palette() const
    {
        return {ToColorRef(view.List()->palette().color(QPalette::Base)),
                ToColorRef(view.List()->palette().color(QPalette::Text))};
    }

    // This is read while the fixture is built, before a test body can change the palette.
    const QPalette m_original = QApplication::palette();
    Section section;
    // The view takes pointers into the section, so the section must be declared first: it is then
    // built earlier and destroyed later.
    StoredValuesView view{section};
};

TEST_F(ViewPaletteTest, DefaultColoursFollowADarkPaletteAndTheUsersStay)
{
    // Qt's own palette is the reference one: the rows show what they store.
    ASSERT_EQ(Palette(), kReferencePalette);
    EXPECT_EQ(Shown(List(), Plain, Qt::BackgroundRole), 0xFFFFFFu);
    EXPECT_EQ(Shown(List(), Fresh, Qt::BackgroundRole), 0xE1EDCBu);
    EXPECT_EQ(Shown(List(), Plain, Qt::ForegroundRole), 0x702020u);

    // Setting the palette on the view is enough, since the child list inherits it.
    view.setPalette(DarkPalette());
    const ListPalette dark = Palette();
    ASSERT_EQ(dark.base, RGB(35, 38, 41));
    EXPECT_EQ(Shown(List(), Plain, Qt::BackgroundRole), dark.base);
    const COLORREF text = Shown(List(), Plain, Qt::ForegroundRole);
    // The adapted text has no fixed expected value; the test asks only that it can be read on the
    // new base and keeps its hue.
    EXPECT_GE(ContrastRatio(text, dark.base), kReadableContrast);
    EXPECT_NEAR(ToHsl(text).h, ToHsl(0x702020).h, 0.03) << "still the blue of UDP rows";
    const COLORREF fresh = Shown(List(), Fresh, Qt::BackgroundRole);
    EXPECT_LT(RelativeLuminance(fresh), RelativeLuminance(0xE1EDCB)) << "a dark highlight";
    EXPECT_NE(fresh, dark.base);
    EXPECT_GE(ContrastRatio(Shown(List(), Fresh, Qt::ForegroundRole), fresh), kReadableContrast);
    EXPECT_EQ(Shown(List(), Chosen, Qt::BackgroundRole), kUserBack) << "the user's colour as chosen";
    // The text is the default one and still adapts, but here it has to read against yellow and not
    // against the dark base.
    EXPECT_GE(ContrastRatio(Shown(List(), Chosen, Qt::ForegroundRole), kUserBack), kReadableContrast);

    // Nothing the view stores changed, and the row keeps its stored pair.
    EXPECT_EQ(section.udpText, 0x702020u);
    EXPECT_EQ(section.newBack, 0xE1EDCBu);
    EXPECT_EQ(List().GetItemColors(Plain), (ItemColors{0x702020, 0xFFFFFF}));

    // The user sets the colour back to its default: it follows the palette again.
    section.udpBack = 0xFFFFFF;
    // Nothing but the colours is passed in, so a back colour counts as the default simply by being
    // equal to it. A user who picks exactly 0xFFFFFF therefore gets the dark base.
    List().SetItemColors(Chosen, ItemColors{section.udpText, section.udpBack});
    EXPECT_EQ(Shown(List(), Chosen, Qt::BackgroundRole), dark.base);
}

TEST_F(ViewPaletteTest, TheListRepaintsWhenTheApplicationPaletteChanges)
{
    // Pending events are handled first so that a palette change has reached the list before it is
    // grabbed. The cell's text is a single "x", which leaves the centre of the 110 pixel column to
    // the background.
    const auto rowPixel = [this] {
        QApplication::processEvents();
        const QRect cell = List().visualRect(List().model()->index(Plain, 1));
        const QImage image = List().viewport()->grab().toImage();
        return ToColorRef(image.pixelColor(cell.center()));
    };
    EXPECT_EQ(rowPixel(), 0xFFFFFFu);
    // The change is made on the application here, so it has to travel down to the list, unlike the
    // palette set directly on the view above.
    QApplication::setPalette(DarkPalette());
    EXPECT_EQ(rowPixel(), RGB(35, 38, 41)) << "the row's white became the dark base";
    QApplication::setPalette(m_original);
    EXPECT_EQ(rowPixel(), 0xFFFFFFu);
}

TEST_F(ViewPaletteTest, TheColorsPageShowsAndStoresTheStoredValuesUnderADarkPalette)
{
    QApplication::setPalette(DarkPalette());
    CColorPage::Config config;
    // Each entry gives a label, the number that names its swatch, the address of the stored colour
    // and its default. The page works on the section's own fields through these addresses.
    config.text = {{"UDP", 1189, &section.udpText, 0x702020}};
    config.back = {{"UDP", 1193, &section.udpBack, 0xFFFFFF}, {"New", 1194, &section.newBack, 0xE1EDCB}};
    CColorPage page(config);
    page.resize(300, 200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    page.OnInitPage();
    const auto swatch = [&page](int id) { return page.findChild<CColorCtrl*>(QString("swatch%1").arg(id)); };
    EXPECT_EQ(swatch(1189)->GetColor(), 0x702020u);
    // SetUp left the user's yellow in the section, so this swatch differs from the default in its
    // entry.
    EXPECT_EQ(swatch(1193)->GetColor(), kUserBack);
    EXPECT_EQ(swatch(1194)->GetColor(), 0xE1EDCBu);
    // The swatch paints the stored colour, not what the list shows for it.
    const QImage image = swatch(1194)->grab().toImage();
    EXPECT_EQ(ToColorRef(image.pixelColor(image.rect().center())), 0xE1EDCBu);
    // Nothing was edited, so applying must write back the same values. Were the page to store the
    // adapted colours, a dark variant would be saved and from then on count as the user's choice.
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(section.udpText, 0x702020u);
    EXPECT_EQ(section.udpBack, kUserBack);
    EXPECT_EQ(section.newBack, 0xE1EDCBu);
}

// A field's hint under the application palette as the program keeps it: a dark palette that sets no
// placeholder colour gets one made from its text; one that reads stays as the palette has it, whether
// the palette was there before the keeper or came after it.
TEST(PlaceholderPalette, AFieldsHintReadsUnderEveryPalette)
{
    const QPalette original = QApplication::palette();
    const QColor ownHint(150, 160, 170);
    QPalette darkWithHint = DarkPalette();
    // Without a colour group the setter fills all of them, so the active and inactive checks below
    // both find this hint.
    darkWithHint.setColor(QPalette::PlaceholderText, ownHint);
    const struct
    {
        const char* what;
        QPalette palette;
        bool keeperFirst;
        std::optional<QColor> hint; // the one expected, when the palette's own is
    } cases[] = {
        {"Qt's own palette", original, true, original.color(QPalette::PlaceholderText)},
        {"dark, no hint colour, set after the keeper", DarkPalette(), true, std::nullopt},
        {"dark, no hint colour, there before it", DarkPalette(), false, std::nullopt},
        {"dark with a readable hint colour", darkWithHint, true, ownHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The optional lets the keeper start before or after the palette is set. The inner
            // block destroys the field and then the keeper before the original palette is put
            // back.
            std::optional<PlaceholderPaletteKeeper> keeper;
            if (c.keeperFirst)
                keeper.emplace();
            QApplication::setPalette(c.palette);
            if (!keeper)
                keeper.emplace();
            QLineEdit field;
            field.setPlaceholderText("Search");
            const QPalette shown = field.palette();
            const QColor base = shown.color(QPalette::Base);
            // If the base were not the one from the case, the contrast checks below would measure
            // against the wrong background.
            ASSERT_EQ(base, c.palette.color(QPalette::Base));
            // The disabled group is not checked.
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                // A placeholder colour may be translucent, so contrast is measured on the colour
                // as shown, while the palette's own entry is compared exactly as it was set.
                const QColor hint = ShownPlaceholder(shown, group);
                EXPECT_GE(ContrastRatio(ToColorRef(hint), ToColorRef(base)), kPlaceholderContrast);
                // A readable hint must come through untouched. A made one has no exact expected
                // value, only that it is lighter than the dark base and has enough contrast.
                if (c.hint)
                    EXPECT_EQ(shown.color(group, QPalette::PlaceholderText), *c.hint);
                else
                    EXPECT_GT(hint.lightness(), base.lightness()) << "made from the light text";
            }
            EXPECT_EQ(shown.color(QPalette::Text), c.palette.color(QPalette::Text)) << "the rest as given";
        }
        QApplication::setPalette(original);
    }
}

// A size in pixels does not depend on the screen's resolution, so the ratio to the reference font,
// and with it the expected widths, stays the same on every machine.
QFont FontOfPixels(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

TEST(ViewFont, DefaultWidthsGrowWithTheFontAndStoredOnesWin)
{
    Section section;
    StoredValuesView view(section);
    // The font is in place before any column exists, so InsertColumn itself has to scale the
    // default widths.
    view.setFont(FontOfPixels(kLargerFontPixels));
    view.OnInitialUpdate();
    // Column 2 holds a width the user set.
    const int userWidth = 200;
    view.InsertColumn(0, "Protocol", section.widths[0]);
    view.InsertColumn(1, "Local Address", section.widths[1]);
    view.InsertColumn(2, "Local Port", userWidth);
    CAdvListCtrl& list = *view.List();
    // The factor is 1.5: 60 becomes 90 and 110 becomes 165. The 200 differs from the default of 75
    // and is taken as it is.
    EXPECT_EQ(list.GetColumnWidth(0), 90);
    EXPECT_EQ(list.GetColumnWidth(1), 165);
    EXPECT_EQ(list.GetColumnWidth(2), userWidth);

    ListViewOptions options;
    // Stored widths are compared with the section's defaults one by one. 60 and 75 match and
    // scale, while 111 is not 110 and is used in pixels as given.
    options.columnWidths = {60, 111, 75};
    view.ApplyListOptions(options, 3);
    EXPECT_EQ(list.GetColumnWidth(0), 90);
    EXPECT_EQ(list.GetColumnWidth(1), 111) << "one pixel off the default is the user's";
    // 75 times 1.5 is 112.5, which rounds up.
    EXPECT_EQ(list.GetColumnWidth(2), 113);

    // Back to the reference font: the default columns shrink back, the user's stays.
    view.setFont(FontOfPixels(kReferenceFontPixels));
    EXPECT_EQ(list.GetColumnWidth(0), std::max(60, list.horizontalHeader()->sectionSizeHint(0)))
        << "the stored 60, or the heading's width where the font needs more";
    EXPECT_EQ(list.GetColumnWidth(1), 111);
    EXPECT_EQ(list.GetColumnWidth(2), 75);
}

TEST(ViewFont, NoFontCutsTheHeadingOfADefaultWidthAndTheUsersWidthStays)
{
    const QString heading = "A heading much wider than its column";
    Section section;
    StoredValuesView view(section);
    view.OnInitialUpdate();
    view.InsertColumn(0, heading, section.widths[0]);
    // The default is 110, so 111 counts as the user's and must survive even though it cuts the
    // heading.
    const int userWidth = section.widths[1] + 1; // narrower than its heading, and the user's
    view.InsertColumn(1, heading, userWidth);
    CAdvListCtrl& list = *view.List();
    // The run returns to the reference size at the end, which would reveal a column that grows
    // with the font but never shrinks back.
    for (const int pixels : {kReferenceFontPixels, kLargerFontPixels, kReferenceFontPixels}) {
        SCOPED_TRACE(pixels);
        view.setFont(FontOfPixels(pixels));
        // The heading needs more than 60, and more than the 90 that scaling gives, so the header's
        // size hint decides the width.
        EXPECT_EQ(list.GetColumnWidth(0), list.horizontalHeader()->sectionSizeHint(0));
        // The width must exceed the bare text, because the header also needs room for its margins.
        EXPECT_GT(list.GetColumnWidth(0),
                  QFontMetrics(list.horizontalHeader()->font()).horizontalAdvance(heading));
        EXPECT_EQ(list.GetColumnWidth(1), userWidth);
    }
}

TEST(ViewFont, TheCaptionStripGrowsWithTheFontAndHoldsItsText)
{
    CCaptionBar strip;
    strip.SetText("Connections");
    EXPECT_EQ(strip.height(), CCaptionBar::kHeight);
    strip.setFont(FontOfPixels(kLargerFontPixels));
    // The strip grows by the same factor of 1.5 as the columns, from 24 to 36.
    EXPECT_EQ(strip.height(), 36);
    EXPECT_GE(strip.height(), QFontMetrics(strip.ShownFont()).height() + 2 * CCaptionBar::kTextMargin);
    EXPECT_EQ(strip.ShownFont().pixelSize(), 18) << "the strip's own 12 px font, grown";
    // The given font stays at 12 and only the shown one is scaled. Overwriting it would make each
    // further font change scale an already scaled size.
    EXPECT_EQ(strip.CaptionFont().pixelSize(), 12) << "what it was given stays";
    strip.SetStyle(CCaptionBar::kDefaultStyle & ~uint32_t(CCaptionBar::OwnFont));
    // Without OwnFont the strip shows the widget's font, which is already at 18; scaling that
    // again would give 27.
    EXPECT_EQ(strip.ShownFont().pixelSize(), kLargerFontPixels);
}

TEST(ViewFont, TheViewBarIsNeverNarrowerThanItsCaptions)
{
    QSplitter splitter;
    auto* bar = new CFolderBarCtrl(&splitter);
    // The second pane gives the splitter a handle between the two, so the bar can be squeezed.
    splitter.addWidget(new QWidget(&splitter));
    // The font is set before folders and items are added, and the bar inherits it as a child of
    // the splitter.
    splitter.setFont(FontOfPixels(kLargerFontPixels));
    for (const char* folder : {"Connections", "Statistics", "System", "Utilities"})
        bar->AddFolder(folder);
    for (const char* item : {"Network", "Adapters", "Interface", "Routes", "ARP", "Settings"})
        bar->AddItem(2, item, QIcon());
    bar->AddItem(0, "TCP", QIcon());
    // The item widgets looked up below are those of the open folder, so folder 2 with its six
    // items has to be the open one.
    bar->SetOpenFolder(2);
    splitter.resize(500, 600);
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    // The user drags the bar as narrow as it goes.
    splitter.setSizes({1, 499});
    QApplication::processEvents();
    for (int folder = 0; folder < bar->GetFolderCount(); ++folder) {
        // The button is found by its object name, "folder" followed by the index. Its text has to
        // equal the full caption, so an abbreviated one fails.
        const auto* button = bar->findChild<QPushButton*>(QString("folder%1").arg(folder));
        EXPECT_EQ(button->text(), bar->GetFolderCaption(folder)) << "not shortened";
    }
    for (int item = 0; item < bar->GetItemCount(2); ++item) {
        const auto* widget = bar->findChild<CFolderBarItem*>(QString("item%1").arg(item));
        ASSERT_NE(widget, nullptr);
        // The needed width is worked out from the widget's own font metrics, so the larger font
        // counts, and the icon size is included.
        EXPECT_GE(widget->width(), CFolderBarItem::WidthFor(bar->GetItemCaption(2, item), bar->IconSize(),
                                                            widget->fontMetrics()))
            << bar->GetItemCaption(2, item).toStdString();
    }
}

} // namespace
} // namespace corvale
