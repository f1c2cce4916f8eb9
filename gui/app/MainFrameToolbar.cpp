// SPDX-License-Identifier: GPL-3.0-or-later
// The frame's toolbar: 14 slots, captions on or off, drop-down arrows for the three views.
#include "core/app/MenuResources.h"
#include "gui/app/AppIcons.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/CommandTable.h"
#include "gui/widgets/FontScale.h"

#include <QAction>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace corvale {

namespace {

constexpr int kImageSize = 32;
// At the reference font; a larger one widens them, and a caption that needs more gets it.
constexpr int kMinWidthWithText = 56;
constexpr int kMinWidthWithoutText = 32;
// Without a drop-down arrow, a captioned button is 56 to 64 pixels wide and a plain one 32 to 64.
constexpr int kMaxWidth = 64;

} // namespace

void CMainFrame::CreateToolbar()
{
    m_pToolBar = new QToolBar(tr("Standard"), this);
    m_pToolBar->setObjectName(QStringLiteral("toolBar"));
    m_pToolBar->setIconSize(QSize(kImageSize, kImageSize));
    m_pToolBar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

void CMainFrame::BuildToolbar()
{
    m_pToolBar->clear();
    m_pToolBar->setToolButtonStyle(m_bToolbarText ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    const QList<QIcon> images = ToolbarImages();
    // The arrow of a drop-down button comes on top of the button's own width.
    const int arrow = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
    for (const ToolbarSlot& slot : ToolbarSlots()) {
        if (slot.id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = m_pCommands->Action(slot.id);
        action->setIcon(images.value(slot.image));
        action->setIconVisibleInMenu(false);
        action->setIconText(QString::fromLatin1(slot.caption));
        m_pToolBar->addAction(action);

        auto* button = qobject_cast<QToolButton*>(m_pToolBar->widgetForAction(action));
        if (button == nullptr)
            continue;
        button->setObjectName(QStringLiteral("toolButton%1").arg(slot.id));
        if (slot.dropDown) {
            button->setPopupMode(QToolButton::MenuButtonPopup);
            button->setMenu(m_pCommands->Popup(ToolbarDropDownMenu(slot.id)));
        }
        const QFont& font = button->font();
        const int extra = slot.dropDown ? arrow : 0;
        const int least =
            ScaleToFont(m_bToolbarText ? kMinWidthWithText : kMinWidthWithoutText, font) + extra;
        // The button's own hint holds its whole caption (and arrow) in this style and font.
        const int most = std::max(ScaleToFont(kMaxWidth, font) + extra, button->sizeHint().width());
        button->setMinimumWidth(least);
        button->setMaximumWidth(std::max(least, most));
    }
    UpdateToolbarState();
}

void CMainFrame::SizeToolbarBand()
{
    m_pToolBar->adjustSize();
    m_pToolBar->updateGeometry();
}

void CMainFrame::ApplyToolbarText(bool on)
{
    if (on == m_bToolbarText)
        return;
    // The flag comes first because BuildToolbar reads it, and the band is sized last, from the new
    // buttons.
    m_bToolbarText = on;
    BuildToolbar();
    SizeToolbarBand();
}

} // namespace corvale
