// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

namespace corvale {

// One page of a CSheet. Pages are made for one run of the sheet and hold references to the live values.
class CSheetPage : public QWidget
{
    Q_OBJECT

public:
    explicit CSheetPage(const QString& title, QWidget* parent = nullptr);

    QString Title() const { return m_strTitle; }

    // Before the sheet shows: fill the controls from the values. Default: nothing.
    virtual void OnInitPage();
    // "&Default": set the controls back to their defaults; nothing is stored.
    virtual void OnDefault();
    // OK, first pass over every page: false (after telling the user) keeps the sheet open on this page.
    virtual bool OnValidate();
    // OK, second pass: take the controls' values. False keeps the sheet open.
    virtual bool OnApply();
    // The help topic of the page (an anchor in the help pages); empty for none.
    virtual QString HelpTopic() const;

private:
    QString m_strTitle;
};

} // namespace corvale
