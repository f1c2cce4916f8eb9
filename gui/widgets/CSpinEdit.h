// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSpinBox>

namespace corvale {

class MessageBoxes;

// A number edit with its up-down control, as the settings pages and panes use them.
//
// Typing is free within 0..maximum (digits only), so that a number outside the accepted range can be
// entered and refused at OK by CheckRange, as the pages do. Each step of the arrows (or of the arrow
// keys and the wheel) moves the number by `step` and never below `floor`; there is no upper bound
// while stepping. A page configures it like this:
//
//     auto* ticks = new CSpinEdit(100, 100, page); // steps of 100, never below 100
//     ...
//     bool OnValidate() override { return ticks->CheckRange(boxes, 100, 120000); }
//
// With showButtons false it is a plain number edit (the width edit of the View page).
class CSpinEdit : public QSpinBox
{
    Q_OBJECT

public:
    static constexpr int kDefaultMaximum = 999999999;

    CSpinEdit(int step, int floor, QWidget* parent = nullptr, bool showButtons = true);

    int Step() const { return m_nStep; }
    int Floor() const { return m_nFloor; }

    // OK's range check: when the number lies outside min..max, tells the user "Please enter an integer
    // between min and max." in a warning box, gives the edit the focus with its text selected and
    // answers false.
    bool CheckRange(MessageBoxes& boxes, int min, int max);

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_nStep;
    int m_nFloor;
};

// The message of a refused number, as the range checks show it.
QString RangeMessage(int min, int max);

} // namespace corvale
