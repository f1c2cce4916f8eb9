// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CSpinEdit.h"

#include "gui/widgets/MessageBoxes.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <algorithm>
#include <climits>

namespace corvale {

CSpinEdit::CSpinEdit(int step, int floor, QWidget* parent, bool showButtons)
    : QSpinBox(parent), m_nStep(step), m_nFloor(floor)
{
    setRange(0, kDefaultMaximum);
    setSingleStep(step);
    setAccelerated(false);
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    if (!showButtons)
        setButtonSymbols(QAbstractSpinBox::NoButtons);
}

void CSpinEdit::stepBy(int steps)
{
    // In 64 bits: many steps at once must not wrap past the edit's range.
    const int64_t moved = int64_t(value()) + int64_t(steps) * m_nStep;
    setValue(int(std::clamp<int64_t>(moved, std::max(m_nFloor, minimum()), maximum())));
    selectAll();
}

// Both arrows always answer: down at the floor stays there rather than greying out.
QAbstractSpinBox::StepEnabled CSpinEdit::stepEnabled() const
{
    if (buttonSymbols() == QAbstractSpinBox::NoButtons)
        return StepNone;
    return StepUpEnabled | StepDownEnabled;
}

bool CSpinEdit::CheckRange(MessageBoxes& boxes, int min, int max)
{
    const int number = value();
    if (number >= min && number <= max)
        return true;
    boxes.Warning(this, QGuiApplication::applicationDisplayName(), RangeMessage(min, max));
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

QString RangeMessage(int min, int max)
{
    return CSpinEdit::tr("Please enter an integer between %1 and %2.").arg(min).arg(max);
}

} // namespace corvale
