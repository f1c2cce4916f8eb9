// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/manage/CManageDlg.h"

#include "gui/manage/CMessageLog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvale {

namespace {

constexpr int kLogLines = 8;

} // namespace

CManageDlg::CManageDlg(const char* objectName, const QString& title, int showCommand, SendCommand send,
                       QWidget* parent)
    : QDialog(parent), m_pLog(new CMessageLog(this)), m_pShow(nullptr), m_pFields(new QGridLayout),
      m_pButtons(new QHBoxLayout)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(title);
    m_pShow = MakeButton(tr("&Show"), "showButton");
    connect(m_pShow, &QPushButton::clicked, this, [send = std::move(send), showCommand] {
        if (send)
            send(showCommand);
    });

    auto* message = new QLabel(tr("Message:"), this);
    message->setBuddy(m_pLog);
    m_pLog->setMinimumHeight(m_pLog->fontMetrics().lineSpacing() * kLogLines);
    m_pButtons->addStretch(1);
    m_pButtons->addWidget(m_pShow);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_pFields);
    layout->addWidget(message);
    layout->addWidget(m_pLog, 1);
    layout->addLayout(m_pButtons);
}

QComboBox* CManageDlg::AddCombo(const QString& label, const char* objectName)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(objectName));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    AddRow(label, combo);
    return combo;
}

QLineEdit* CManageDlg::AddEdit(const QString& label, const char* objectName)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(objectName));
    AddRow(label, edit);
    return edit;
}

void CManageDlg::AddRow(const QString& label, QWidget* field, QWidget* beside)
{
    const int row = m_pFields->rowCount();
    auto* caption = new QLabel(label, this);
    caption->setBuddy(field);
    m_pFields->addWidget(caption, row, 0);
    m_pFields->addWidget(field, row, 1);
    if (beside != nullptr)
        m_pFields->addWidget(beside, row, 2);
}

QPushButton* CManageDlg::MakeButton(const QString& text, const char* objectName)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::fromLatin1(objectName));
    // Enter in a field makes no change: only a click or the button's own key does.
    button->setAutoDefault(false);
    return button;
}

QPushButton* CManageDlg::AddButton(const QString& text, const char* objectName)
{
    QPushButton* button = MakeButton(text, objectName);
    m_pButtons->insertWidget(m_pButtons->count() - 1, button);
    return button;
}

void CManageDlg::OrderTabs()
{
    std::vector<QWidget*> chain;
    for (int row = 0; row < m_pFields->rowCount(); ++row) {
        for (int column = 1; column < m_pFields->columnCount(); ++column) {
            if (QLayoutItem* item = m_pFields->itemAtPosition(row, column); item && item->widget())
                chain.push_back(item->widget());
        }
    }
    chain.push_back(m_pLog);
    for (int i = 0; i < m_pButtons->count(); ++i) {
        if (QWidget* button = m_pButtons->itemAt(i)->widget())
            chain.push_back(button);
    }
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void CManageDlg::Fill(QComboBox* combo, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        combo->addItem(QString::fromStdString(text));
    // The fields start empty, whatever the lists hold.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

std::string CManageDlg::FieldText(const QComboBox* combo)
{
    return combo->currentText().toStdString();
}

std::string CManageDlg::FieldText(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

} // namespace corvale
