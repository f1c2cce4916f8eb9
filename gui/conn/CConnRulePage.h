// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/conn/RuleListEditor.h"
#include "gui/widgets/CSheetPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace corvale {

class CAdvListCtrl;
class MessageBoxes;

// A rule page of the connection settings sheet: rules built field by field, the list of them, and
// the list's switch. The page edits a copy of `rules` taken when the sheet opens; OK writes the copy
// back and the switch into `enabled`, Cancel leaves both alone. "&Default" removes every rule and
// keeps the switch. A refused field is told through `boxes` with the field's name as the caption.
// Controls by object name: "protocol", "status", "localAddress", "localPort", "remoteAddress",
// "remotePort", "action" (Monitor page), "rules", "enable", "add", "remove", "removeAll".
class CConnRulePage : public CSheetPage
{
    Q_OBJECT

public:
    CConnRulePage(RulePage page, ConnRuleList& rules, bool& enabled, MessageBoxes& boxes,
                  QWidget* parent = nullptr);

    void OnInitPage() override;
    void OnDefault() override;
    bool OnApply() override;

    const RuleListEditor& Editor() const { return m_editor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnProtocolChanged();
    void Add();
    void Remove();
    void RemoveAll();
    // A row's texts go back into the fields (double click or Enter on the row).
    void Activate(int row);
    QWidget* FieldControl(RuleColumn column) const;

    ConnRuleList& m_liveRules;
    bool& m_bLiveEnabled;
    MessageBoxes& m_boxes;
    RuleListEditor m_editor;

    QComboBox* m_pProtocol;
    QComboBox* m_pStatus;
    QLineEdit* m_pLocalAddress;
    QLineEdit* m_pLocalPort;
    QLineEdit* m_pRemoteAddress;
    QLineEdit* m_pRemotePort;
    QComboBox* m_pAction = nullptr;
    CAdvListCtrl* m_pList;
    QCheckBox* m_pEnable;
};

// The Monitor page: rules with an action, Monitor.Enabled as the switch.
class CConnMonitor : public CConnRulePage
{
    Q_OBJECT

public:
    CConnMonitor(ConnRuleList& rules, bool& enabled, MessageBoxes& boxes, QWidget* parent = nullptr);
};

// The Filter page: the rules that hide connections, Filter.Enabled as the switch.
class CConnFilter : public CConnRulePage
{
    Q_OBJECT

public:
    CConnFilter(ConnRuleList& rules, bool& enabled, MessageBoxes& boxes, QWidget* parent = nullptr);
};

} // namespace corvale
