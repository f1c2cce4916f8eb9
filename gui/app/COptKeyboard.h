// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/ShortcutCommands.h"
#include "gui/widgets/CSheetPage.h"

#include <optional>

class QModelIndex;

namespace corvale {

class CAdvListCtrl;
class CHotKeyCtrl;
class CShortcutTable;

// The Keyboard page of the Options sheet: the 42 commands with their shortcuts, a hot-key control
// and "&Assign" and "&Remove" for the selected command. The page edits pending combinations read
// from `table` when the sheet opens; OK writes them into `table`. Controls by object name:
// "shortcutList", "hotKey", "assign", "remove".
class COptKeyboard : public CSheetPage
{
    Q_OBJECT

public:
    static constexpr int kCommandColumnWidth = 275;
    static constexpr int kKeyColumnWidth = 150;

    explicit COptKeyboard(CShortcutTable& table, QWidget* parent = nullptr);
    ~COptKeyboard() override;

    void OnInitPage() override;
    void OnDefault() override;
    bool OnApply() override;
    QString HelpTopic() const override;

private:
    int SelectedRow() const;
    void OnItemClicked(const QModelIndex& index);
    void Assign();
    void Remove();

    CShortcutTable& m_table;
    std::optional<ShortcutEditor> m_editor;
    CAdvListCtrl* m_pList;
    CHotKeyCtrl* m_pHotKey;
};

} // namespace corvale
