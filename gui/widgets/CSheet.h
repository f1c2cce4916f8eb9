// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>

class QPushButton;
class QTabWidget;

namespace corvale {

class CSheetPage;

// A settings sheet: tabbed pages with "&Default", "&OK", "&Cancel" and "&Help".
class CSheet : public QDialog
{
    Q_OBJECT

public:
    using HelpHandler = std::function<void(const QString& topic)>;

    explicit CSheet(const QString& caption, QWidget* parent = nullptr);
    ~CSheet() override;

    // The sheet takes ownership of the page.
    void AddPage(CSheetPage* page);
    int GetPageCount() const;
    CSheetPage* GetPage(int index) const;
    void SetActivePage(int index);
    int GetActiveIndex() const;
    CSheetPage* GetActivePage() const;

    // Help opens the shown page's topic through this handler; without one the button is disabled.
    void SetHelpHandler(HelpHandler handler);

    // Runs the sheet modally on page `startPage`; QDialog::Accepted after OK.
    int DoModal(int startPage = 0);

    void accept() override;

private:
    void OnDefault();
    void OnHelp();

    QTabWidget* m_pTabs;
    QPushButton* m_pDefault;
    QPushButton* m_pOk;
    QPushButton* m_pCancel;
    QPushButton* m_pHelp;
    HelpHandler m_help;
};

} // namespace corvale
