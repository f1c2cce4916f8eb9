// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CHotKeyCtrl.h"

#include <QKeyEvent>

namespace corvale {

CHotKeyCtrl::CHotKeyCtrl(QWidget* parent) : QKeySequenceEdit(parent) {}

QKeyCombination CHotKeyCtrl::HotKey() const
{
    const QKeySequence sequence = keySequence();
    return sequence.isEmpty() ? QKeyCombination() : sequence[0];
}

void CHotKeyCtrl::SetHotKey(QKeyCombination combination)
{
    setKeySequence(combination.toCombined() != 0 ? QKeySequence(combination) : QKeySequence());
}

QString CHotKeyCtrl::HotKeyText() const
{
    return keySequence().toString(QKeySequence::NativeText);
}

void CHotKeyCtrl::keyPressEvent(QKeyEvent* event)
{
    QKeySequenceEdit::keyPressEvent(event);
    const QKeySequence sequence = keySequence();
    if (sequence.isEmpty())
        return;
    // The edit would wait for more combinations of a sequence; setting the last one ends the
    // recording, so that the next press starts afresh.
    setKeySequence(QKeySequence(sequence[sequence.count() - 1]));
}

} // namespace corvale
