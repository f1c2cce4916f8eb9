// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

class QCheckBox;

namespace corvale {

// The check boxes of a settings page, each bound to the flag it edits: set from the flags when the
// sheet opens, to the page's defaults on "&Default", written back on OK. Cancel leaves the flags.
class CheckBoxBindings
{
public:
    // Returns the box, for the page's layout.
    QCheckBox* Bind(QCheckBox* box, bool& value, bool defaultValue);

    void Init() const;
    void Default() const;
    void Apply() const;

private:
    struct Binding
    {
        QCheckBox* box;
        bool* value;
        bool defaultValue;
    };
    std::vector<Binding> m_bindings;
};

} // namespace corvale
