// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/tools/CNumberField.h"

#include <climits>

namespace corvale {

CNumberField::CNumberField(NumberRange range, QWidget* parent) : QSpinBox(parent), m_range(range)
{
    // The edit takes any unsigned number, so that one outside the range can be typed and corrected.
    setRange(0, INT_MAX);
    setAccelerated(false);
    setKeyboardTracking(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setValue(range.low);
    connect(this, &QSpinBox::valueChanged, this, &CNumberField::OnValueChanged);
}

void CNumberField::SetNumber(int64_t value)
{
    setValue(m_range.Clamp(value));
}

void CNumberField::stepBy(int steps)
{
    SetNumber(int64_t(value()) + steps);
    selectAll();
}

// Both arrows always answer: at a bound the number stays there rather than the arrow greying out.
QAbstractSpinBox::StepEnabled CNumberField::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

void CNumberField::OnValueChanged(int value)
{
    if (!m_range.Contains(value)) {
        setValue(m_range.Clamp(value)); // comes back here with the bound
        return;
    }
    emit numberChanged(value);
}

} // namespace corvale
