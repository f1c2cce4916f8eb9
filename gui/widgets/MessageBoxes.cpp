#include "gui/widgets/MessageBoxes.h"

#include <QMessageBox>

namespace corvale {

void QtMessageBoxes::Critical(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, parent).exec();
}

void QtMessageBoxes::Warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent).exec();
}

void QtMessageBoxes::Information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent).exec();
}

} // namespace corvale
