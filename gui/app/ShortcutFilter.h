// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace corvale {

class CShortcutTable;

// Translates key presses in the frame's window through the shortcut table before any widget or
// menu mnemonic sees them, as an accelerator table does, and hands the command on; F1 without a
// table entry of its own is the help key. Key presses in other windows (dialogs, open menus) are
// left alone.
class ShortcutFilter : public QObject
{
    Q_OBJECT

public:
    // dispatch returns whether the command was carried out; a disabled command lets the key through.
    ShortcutFilter(QWidget* frame, const CShortcutTable& table, int helpCommand,
                   std::function<bool(int)> dispatch);

    // The command a key press in the frame maps to, 0 when none.
    int CommandFor(const QKeyEvent& event) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InFrame(QObject* watched) const;

    QWidget* m_pFrame;
    const CShortcutTable& m_table;
    int m_nHelpCommand;
    std::function<bool(int)> m_dispatch;
};

} // namespace corvale
