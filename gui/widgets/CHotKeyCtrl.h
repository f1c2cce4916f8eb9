// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeyCombination>
#include <QKeySequenceEdit>

namespace corvale {

// A hot-key control: holds one key combination, the one pressed last; each press replaces it at once.
class CHotKeyCtrl : public QKeySequenceEdit
{
    Q_OBJECT

public:
    explicit CHotKeyCtrl(QWidget* parent = nullptr);

    // The combination held; an empty combination when none.
    QKeyCombination HotKey() const;
    void SetHotKey(QKeyCombination combination);
    // The control's own wording of the combination, empty when none.
    QString HotKeyText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace corvale
