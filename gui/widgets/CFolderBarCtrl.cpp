// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CFolderBarCtrl.h"

#include "gui/widgets/CFolderBarItem.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace corvale {

namespace {

// Folders and their items are kept as records in m_folders, and item widgets exist just for the
// folder that m_nOpen names. Relayout places the folder buttons around the scroll area, and
// RebuildItems replaces the item widgets from the records. Setters change the record first, then
// refresh whatever shows it. Both of those methods read m_nOpen, so it has to be set before they
// run. Clicks and arrow keys from an item come back through lambdas that hold its position at
// build time, which is why a changed item list needs a rebuild.
constexpr int kItemMargins = 4 + 4; // the item pane's side margins and the scroll area's slack
constexpr int kMinHintWidth = 90;
constexpr int kMinHintItemsHeight = 200;

} // namespace

CFolderBarCtrl::CFolderBarCtrl(QWidget* parent)
    : QWidget(parent), m_pLayout(new QVBoxLayout(this)), m_pScroll(new QScrollArea(this)),
      m_pItemPane(new QWidget), m_pItemLayout(new QVBoxLayout(m_pItemPane))
{
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(1);

    m_pItemLayout->setContentsMargins(2, 4, 2, 4);
    m_pItemLayout->setSpacing(2);
    m_pItemPane->setObjectName(QStringLiteral("folderItems"));
    m_pItemPane->setBackgroundRole(QPalette::Base);
    m_pItemPane->setAutoFillBackground(true);

    m_pScroll->setObjectName(QStringLiteral("folderScroll"));
    // Hands the pane, created without a parent, to the scroll area, which owns it from here on.
    m_pScroll->setWidget(m_pItemPane);
    // Lets the pane follow the viewport's width, so items are centred in the bar and shorten their
    // captions instead of scrolling sideways.
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pScroll->setBackgroundRole(QPalette::Base);
    m_pScroll->setFocusPolicy(Qt::NoFocus);
    Relayout();
}

CFolderBarCtrl::~CFolderBarCtrl() = default;

// AddItem's image form looks the icon up when it is called, so a list set later does not change
// items already added.
void CFolderBarCtrl::SetImageList(const QList<QIcon>& images)
{
    m_images = images;
}

// Sizes below 8 are raised to 8. Item widgets take the size in their constructor, hence the
// rebuild.
void CFolderBarCtrl::SetIconSize(int pixels)
{
    m_nIconSize = std::max(pixels, 8);
    RebuildItems();
}

int CFolderBarCtrl::AddFolder(const QString& caption, int data)
{
    Folder folder;
    folder.caption = caption;
    folder.data = data;
    folder.button = new QPushButton(caption, this);
    folder.button->setObjectName(QStringLiteral("folder%1").arg(m_folders.size()));
    folder.button->setFocusPolicy(Qt::TabFocus);
    // Push buttons in a dialog are auto-default, so without this Enter could press a folder
    // button.
    folder.button->setAutoDefault(false);
    // The bar's width decides; captions too long for it are shortened (see FitFolderCaptions).
    folder.button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Taken before the push_back, so it is the new folder's own position. The click handler keeps
    // it, which holds because folders are appended and not removed or reordered.
    const int index = int(m_folders.size());
    connect(folder.button, &QPushButton::clicked, this, [this, index] {
        if (index != m_nOpen)
            SetOpenFolder(index);
    });
    m_folders.push_back(std::move(folder));
    // The first folder opens by setting m_nOpen directly, so folderChanged is not emitted for it.
    if (m_nOpen < 0) {
        m_nOpen = 0;
        RebuildItems();
    }
    Relayout();
    return index;
}

int CFolderBarCtrl::AddItem(int folder, const QString& caption, const QIcon& icon, int data)
{
    if (folder < 0 || folder >= GetFolderCount())
        return -1;
    auto& items = m_folders[size_t(folder)].items;
    items.push_back(Item{caption, icon, data});
    if (folder == m_nOpen)
        RebuildItems();
    // Even an item in a closed folder can widen the bar, because CaptionWidth measures all
    // folders.
    updateGeometry();
    return int(items.size()) - 1;
}

int CFolderBarCtrl::AddItem(int folder, const QString& caption, int image, int data)
{
    // An image index outside the list gives an empty icon; the item is still added.
    const QIcon icon = image >= 0 && image < m_images.size() ? m_images[image] : QIcon();
    return AddItem(folder, caption, icon, data);
}

int CFolderBarCtrl::GetItemCount(int folder) const
{
    return folder >= 0 && folder < GetFolderCount() ? int(m_folders[size_t(folder)].items.size()) : 0;
}

QString CFolderBarCtrl::GetFolderCaption(int folder) const
{
    return folder >= 0 && folder < GetFolderCount() ? m_folders[size_t(folder)].caption : QString();
}

int CFolderBarCtrl::GetFolderData(int folder) const
{
    return folder >= 0 && folder < GetFolderCount() ? m_folders[size_t(folder)].data : 0;
}

// Covers a bad folder too: GetItemCount then returns 0, and no item index is below that.
bool CFolderBarCtrl::ValidItem(int folder, int item) const
{
    return item >= 0 && item < GetItemCount(folder);
}

QString CFolderBarCtrl::GetItemCaption(int folder, int item) const
{
    return ValidItem(folder, item) ? m_folders[size_t(folder)].items[size_t(item)].caption : QString();
}

int CFolderBarCtrl::GetItemData(int folder, int item) const
{
    return ValidItem(folder, item) ? m_folders[size_t(folder)].items[size_t(item)].data : 0;
}

void CFolderBarCtrl::SetFolderCaption(int folder, const QString& caption)
{
    if (folder < 0 || folder >= GetFolderCount())
        return;
    m_folders[size_t(folder)].caption = caption;
    // The button may show a shortened caption, so its text is worked out again from the record
    // instead of being set here.
    FitFolderCaptions();
}

void CFolderBarCtrl::SetItemCaption(int folder, int item, const QString& caption)
{
    if (!ValidItem(folder, item))
        return;
    m_folders[size_t(folder)].items[size_t(item)].caption = caption;
    if (folder == m_nOpen)
        RebuildItems();
}

void CFolderBarCtrl::SetItemEnabled(int folder, int item, bool enabled)
{
    if (!ValidItem(folder, item))
        return;
    Item& entry = m_folders[size_t(folder)].items[size_t(item)];
    if (entry.enabled == enabled)
        return;
    entry.enabled = enabled;
    // Changed in place, since a rebuild would scroll the items back to the top and drop the focus.
    if (folder == m_nOpen && size_t(item) < m_itemWidgets.size())
        m_itemWidgets[size_t(item)]->setEnabled(enabled);
}

bool CFolderBarCtrl::IsItemEnabled(int folder, int item) const
{
    return ValidItem(folder, item) && m_folders[size_t(folder)].items[size_t(item)].enabled;
}

// Opening the folder that is already open still rebuilds and emits folderChanged; the button's
// click handler filters that case out itself.
void CFolderBarCtrl::SetOpenFolder(int index)
{
    if (index < 0 || index >= GetFolderCount())
        return;
    // Must be read before RebuildItems discards the item widgets, the focused one among them. The
    // opened folder's button then takes the focus over.
    const bool hadFocus = m_pItemPane->isAncestorOf(focusWidget());
    m_nOpen = index;
    Relayout();
    RebuildItems();
    if (hadFocus)
        m_folders[size_t(index)].button->setFocus(Qt::OtherFocusReason);
    emit folderChanged(index);
}

// Folder buttons up to the open one above the items, the others below them.
void CFolderBarCtrl::Relayout()
{
    // Deleting a layout item leaves its widget alive, so the buttons and the scroll area can be
    // added again in the new order.
    while (m_pLayout->count() > 0)
        delete m_pLayout->takeAt(0);
    for (int i = 0; i < GetFolderCount(); ++i) {
        QPushButton* button = m_folders[size_t(i)].button;
        QFont font = button->font();
        font.setBold(i == m_nOpen);
        button->setFont(font);
        // With three folders and folder 1 open, the order becomes button 0, button 1, scroll area,
        // button 2.
        if (i == m_nOpen + 1)
            m_pLayout->addWidget(m_pScroll, 1);
        m_pLayout->addWidget(button);
    }
    // The loop never reaches m_nOpen + 1 when the last folder is open or there are no folders, so
    // the scroll area is added here.
    if (m_nOpen + 1 >= GetFolderCount())
        m_pLayout->addWidget(m_pScroll, 1);
    // Comes after the fonts are set, because the bold caption of the open folder needs more room.
    FitFolderCaptions();
}

void CFolderBarCtrl::FitFolderCaptions()
{
    for (const Folder& folder : m_folders) {
        QPushButton* button = folder.button;
        // Measured from the bar, as the buttons fill its width. A bar of 100 with a button margin
        // of 6 leaves 100 - 12 - 4 = 84 pixels.
        const int room = width() - 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) - 4;
        const QString text = QFontMetrics(button->font()).elidedText(folder.caption, Qt::ElideRight, room);
        button->setText(text);
        button->setToolTip(text == folder.caption ? QString() : folder.caption);
    }
}

void CFolderBarCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitFolderCaptions();
}

void CFolderBarCtrl::RebuildItems()
{
    // Taken out at once but deleted later: an item's own click may have led here.
    for (CFolderBarItem* widget : m_itemWidgets) {
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
    m_itemWidgets.clear();
    // Clears what is left in the layout, such as the stretch from the previous build, which would
    // otherwise pile up.
    while (m_pItemLayout->count() > 0)
        delete m_pItemLayout->takeAt(0);
    if (m_nOpen >= 0) {
        const auto& items = m_folders[size_t(m_nOpen)].items;
        for (int i = 0; i < int(items.size()); ++i) {
            auto* widget =
                new CFolderBarItem(items[size_t(i)].icon, items[size_t(i)].caption, m_nIconSize, m_pItemPane);
            widget->setObjectName(QStringLiteral("item%1").arg(i));
            widget->setEnabled(items[size_t(i)].enabled);
            const int folder = m_nOpen;
            const int data = items[size_t(i)].data;
            connect(widget, &CFolderBarItem::clicked, this,
                    [this, folder, i, data] { emit itemClicked(folder, i, data); });
            // The search starts at the neighbour: Down on item 2 calls FocusItem(3, 1).
            connect(widget, &CFolderBarItem::stepRequested, this,
                    [this, i](int step) { FocusItem(i + step, step); });
            m_pItemLayout->addWidget(widget);
            m_itemWidgets.push_back(widget);
        }
    }
    m_pItemLayout->addStretch(1);
    m_pScroll->verticalScrollBar()->setValue(0);
    updateGeometry();
}

// Steps over disabled items and does not wrap. With item 2 disabled, Down on item 1 reaches item
// 3; if no enabled item follows, the focus stays where it is.
void CFolderBarCtrl::FocusItem(int item, int step)
{
    for (; item >= 0 && item < int(m_itemWidgets.size()); item += step) {
        CFolderBarItem* widget = m_itemWidgets[size_t(item)];
        if (widget->isEnabled()) {
            widget->setFocus(Qt::TabFocusReason);
            m_pScroll->ensureWidgetVisible(widget, 0, 4);
            return;
        }
    }
}

int CFolderBarCtrl::CaptionWidth() const
{
    int width = 0;
    const QFontMetrics itemMetrics(m_pItemPane->font());
    // The items may be scrolled: their pane then loses the scroll bar's width.
    const int itemSlack = kItemMargins + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pScroll);
    for (const Folder& folder : m_folders) {
        QFont bold = folder.button->font();
        // Any folder may be the open, bold one, so each caption is measured in bold and opening
        // another folder needs no extra width.
        bold.setBold(true);
        // Four pixels more than FitFolderCaptions takes off. With a button margin of 6, a caption
        // of 80 asks for 100, which leaves room for 84.
        const int margin = 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, folder.button) + 8;
        width = std::max(width, QFontMetrics(bold).horizontalAdvance(folder.caption) + margin);
        for (const Item& item : folder.items)
            width =
                std::max(width, CFolderBarItem::WidthFor(item.caption, m_nIconSize, itemMetrics) + itemSlack);
    }
    return width;
}

QSize CFolderBarCtrl::sizeHint() const
{
    int height = 0;
    for (const Folder& folder : m_folders)
        height += folder.button->sizeHint().height() + m_pLayout->spacing();
    int itemsHeight = 0;
    for (const CFolderBarItem* widget : m_itemWidgets)
        itemsHeight += widget->sizeHint().height() + m_pItemLayout->spacing();
    // The 8 is the pane's top and bottom margin of 4 each. Items of 100 pixels give 108, so the
    // minimum of 200 applies.
    return {std::max(CaptionWidth(), kMinHintWidth), height + std::max(itemsHeight + 8, kMinHintItemsHeight)};
}

QSize CFolderBarCtrl::minimumSizeHint() const
{
    int height = 0;
    for (const Folder& folder : m_folders)
        height += folder.button->minimumSizeHint().height() + m_pLayout->spacing();
    // A larger font widens the bar rather than cut its captions.
    return {std::max(m_nIconSize + 24, CaptionWidth()), height + m_nIconSize + 24};
}

} // namespace corvale
