// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/ShortcutFilter.h"

#include "core/app/ShortcutTable.h"
#include "gui/app/QtKeys.h"

#include <QKeyEvent>
#include <QWidget>

namespace corvale {

namespace {
constexpr uint16_t kHelpKey = 0x70; // F1
}

// The frame is also the parent and so deletes the filter. The table is held by reference: it must
// outlive the filter, and edits to it count from the next key press.
ShortcutFilter::ShortcutFilter(QWidget* frame, const CShortcutTable& table, int helpCommand,
                               std::function<bool(int)> dispatch)
    : QObject(frame), m_pFrame(frame), m_table(table), m_nHelpCommand(helpCommand),
      m_dispatch(std::move(dispatch))
{
}

int ShortcutFilter::CommandFor(const QKeyEvent& event) const
{
    const AccelPress press = PressFromKeyEvent(event);
    if (const int command = m_table.Translate(press.modifiers, press.vk, press.ch); command != 0)
        return command;
    // Reached only when the table has no match, so an entry for F1 wins. Shift+F1 without an entry
    // gives 0.
    return press.vk == kHelpKey && press.modifiers == 0 ? m_nHelpCommand : 0;
}

bool ShortcutFilter::InFrame(QObject* watched) const
{
    // Watched objects that are not widgets, such as a QWindow, give null and are left alone.
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && widget->window() == m_pFrame;
}

bool ShortcutFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !InFrame(watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int command = CommandFor(*key);
    if (command == 0)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so that no toolkit shortcut (menu mnemonics) takes it; the key press follows.
        event->accept();
        return true;
    }
    // False lets the key press go on to the widget it was meant for.
    return m_dispatch(command);
}

} // namespace corvale
