/*
 * Answers a message box either by running a modal QMessageBox or, when an answer is preset or
 * recording is on, from static state without creating a widget. The public calls for each severity
 * differ only in the icon they pass to show(), which makes that choice. Boxes answered without
 * display gather in g_records until takeRecords() empties it.
 */
#include "gui/widgets/MessageBox.h"

namespace corvale {

namespace {

// Message boxes are shown on the user-interface thread only, so plain statics suffice.
MessageBox::Button g_nextAnswer = QMessageBox::NoButton;
bool g_recording = false;
std::vector<MessageBox::Record> g_records;

MessageBox::Button FirstButton(MessageBox::Buttons buttons)
{
    // Standard buttons are single bits, so doubling visits them by ascending value, not by their
    // place on screen: for Yes | No, 0x4000 is tested before 0x10000 and Yes is returned. An empty
    // set falls through to NoButton.
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons.testFlag(MessageBox::Button(bit)))
            return MessageBox::Button(bit);
    }
    return QMessageBox::NoButton;
}

} // namespace

MessageBox::Button MessageBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                    const QString& text, Buttons buttons, Button defaultButton)
{
    if (g_nextAnswer != QMessageBox::NoButton || g_recording) {
        Button answer = g_nextAnswer;
        // Cleared at once so that a preset answer serves one box; with recording off, the next box
        // is shown again.
        g_nextAnswer = QMessageBox::NoButton;
        if (answer == QMessageBox::NoButton)
            answer = defaultButton != QMessageBox::NoButton ? defaultButton : FirstButton(buttons);
        g_records.push_back({icon, title, text, answer});
        return answer;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return Button(box.exec());
}

MessageBox::Button MessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                                        Buttons buttons, Button defaultButton)
{
    return show(parent, QMessageBox::Critical, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                                       Buttons buttons, Button defaultButton)
{
    return show(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::information(QWidget* parent, const QString& title, const QString& text,
                                           Buttons buttons, Button defaultButton)
{
    return show(parent, QMessageBox::Information, title, text, buttons, defaultButton);
}

MessageBox::Button MessageBox::question(QWidget* parent, const QString& title, const QString& text,
                                        Buttons buttons, Button defaultButton)
{
    return show(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

void MessageBox::setNextAnswer(Button button)
{
    g_nextAnswer = button;
}

void MessageBox::setRecording(bool on)
{
    // Switching off keeps the records and any preset answer still waiting.
    g_recording = on;
}

std::vector<MessageBox::Record> MessageBox::takeRecords()
{
    std::vector<Record> records;
    // Swapping with an empty vector leaves g_records empty, so no record is returned twice.
    records.swap(g_records);
    return records;
}

} // namespace corvale
