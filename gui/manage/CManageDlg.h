// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace corvale {

class CMessageLog;

// Sends a command id to the main window, as the Show buttons do.
using SendCommand = std::function<void(int id)>;

// What the three manager dialogs share: their fields in a column of labelled rows, the message
// log under them, a row of buttons under that, of which the last is Show.
class CManageDlg : public QDialog
{
    Q_OBJECT

public:
    CMessageLog* Log() const { return m_pLog; }

protected:
    // showCommand: what Show sends to the main window.
    CManageDlg(const char* objectName, const QString& title, int showCommand, SendCommand send,
               QWidget* parent);

    // A drop-down list with an edit field of its own.
    QComboBox* AddCombo(const QString& label, const char* objectName);
    QLineEdit* AddEdit(const QString& label, const char* objectName);
    // A field with a button beside it.
    void AddRow(const QString& label, QWidget* field, QWidget* beside = nullptr);
    // A button of the row under the log, before Show.
    QPushButton* AddButton(const QString& text, const char* objectName);
    QPushButton* MakeButton(const QString& text, const char* objectName);
    QPushButton* ShowButton() const { return m_pShow; }
    // Tab order as the dialog reads: the fields row by row, the log, the buttons. Called once the
    // controls are all there.
    void OrderTabs();

    static void Fill(QComboBox* combo, const std::vector<std::string>& texts);
    static std::string FieldText(const QComboBox* combo);
    static std::string FieldText(const QLineEdit* edit);

private:
    CMessageLog* m_pLog;
    QPushButton* m_pShow;
    QGridLayout* m_pFields;
    QHBoxLayout* m_pButtons;
};

} // namespace corvale
