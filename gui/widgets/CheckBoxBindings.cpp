// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/CheckBoxBindings.h"

#include <QCheckBox>

namespace corvale {

// Keeps pointers to check boxes and the flags they edit, and copies states over the whole list in
// one direction or the other; boxes and flags must both outlive those calls.
QCheckBox* CheckBoxBindings::Bind(QCheckBox* box, bool& value, bool defaultValue)
{
    m_bindings.push_back({box, &value, defaultValue});
    return box;
}

void CheckBoxBindings::Init() const
{
    for (const Binding& b : m_bindings)
        b.box->setChecked(*b.value);
}

void CheckBoxBindings::Default() const
{
    for (const Binding& b : m_bindings)
        b.box->setChecked(b.defaultValue);
}

void CheckBoxBindings::Apply() const
{
    for (const Binding& b : m_bindings)
        *b.value = b.box->isChecked();
}

} // namespace corvale
