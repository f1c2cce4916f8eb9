// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace corvale {

// The message boxes the frame and the views show, each with an OK button, modal over the parent.
// They are given one; tests give them one that records the boxes without showing anything.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;

    virtual void Critical(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void Warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void Information(QWidget* parent, const QString& title, const QString& text) = 0;
};

// The toolkit's message boxes.
class QtMessageBoxes : public MessageBoxes
{
public:
    void Critical(QWidget* parent, const QString& title, const QString& text) override;
    void Warning(QWidget* parent, const QString& title, const QString& text) override;
    void Information(QWidget* parent, const QString& title, const QString& text) override;
};

} // namespace corvale
