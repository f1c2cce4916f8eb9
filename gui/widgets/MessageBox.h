#pragma once

#include <QMessageBox>
#include <QString>
#include <vector>

namespace corvale {

// Every message box of the program goes through here so that tests can answer them without a
// modal loop: setNextAnswer() answers the next box, recording mode answers all of them.
class MessageBox
{
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    struct Record
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        Button answer = QMessageBox::NoButton;
    };

    static Button critical(QWidget* parent, const QString& title, const QString& text,
                           Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button warning(QWidget* parent, const QString& title, const QString& text,
                          Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);
    static Button information(QWidget* parent, const QString& title, const QString& text,
                              Buttons buttons = QMessageBox::Ok,
                              Button defaultButton = QMessageBox::NoButton);
    static Button question(QWidget* parent, const QString& title, const QString& text,
                           Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                           Button defaultButton = QMessageBox::NoButton);

    // The next box is not shown and answers this button.
    static void setNextAnswer(Button button);
    // While on, no box is shown: each is recorded and answered by the next answer, else by its
    // default button (the first of its buttons when it has none).
    static void setRecording(bool on);
    // The boxes answered without being shown since the last call.
    static std::vector<Record> takeRecords();

private:
    static Button show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                       Buttons buttons, Button defaultButton);
};

} // namespace corvale
