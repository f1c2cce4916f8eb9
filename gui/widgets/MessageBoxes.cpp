// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/MessageBoxes.h"

#include <QMessageBox>

namespace corvale {
namespace {

// Texts carry what users typed, file names and names from the resolver: never read as markup.
void Show(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void QtMessageBoxes::Critical(QWidget* parent, const QString& title, const QString& text)
{
    Show(QMessageBox::Critical, parent, title, text);
}

void QtMessageBoxes::Warning(QWidget* parent, const QString& title, const QString& text)
{
    Show(QMessageBox::Warning, parent, title, text);
}

void QtMessageBoxes::Information(QWidget* parent, const QString& title, const QString& text)
{
    Show(QMessageBox::Information, parent, title, text);
}

} // namespace corvale
