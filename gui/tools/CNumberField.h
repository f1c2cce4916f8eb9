// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/tools/ToolSettings.h"

#include <QSpinBox>
#include <cstdint>

namespace corvale {

// A number edit of a tool pane with its up-down control, kept within its range: a typed number
// outside the range is replaced at once by the nearest bound, and each arrow step moves the number
// by one without leaving the range (the upper arrow adds one).
class CNumberField : public QSpinBox
{
    Q_OBJECT

public:
    explicit CNumberField(NumberRange range, QWidget* parent = nullptr);

    NumberRange Range() const { return m_range; }
    // Shows value, brought within the range.
    void SetNumber(int64_t value);

    void stepBy(int steps) override;

signals:
    // The number changed to a value within the range.
    void numberChanged(int32_t value);

protected:
    StepEnabled stepEnabled() const override;

private:
    void OnValueChanged(int value);

    NumberRange m_range;
};

} // namespace corvale
