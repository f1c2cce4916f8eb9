// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace corvale {

// The file dialogs the frame and the views ask for the names of files to open and save. Filters are
// written in the stored "Text|pattern|...||" form. The frame is given one; tests give it one that
// answers without showing anything.
class FileDialog
{
public:
    virtual ~FileDialog() = default;

    // Empty when the user cancels.
    virtual QString GetOpenFileName(QWidget* parent, const QString& filter) = 0;
    virtual QString GetSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                                    const QString& defaultName) = 0;

    // "Monitor files (*.monitor)|*.monitor|All files (*.*)|*.*||" as the toolkit's name filters
    // ("Monitor files (*.monitor)", "All files (*)").
    static QStringList NameFilters(const QString& filter);
};

// The toolkit's dialogs, shown modal over the parent.
class QtFileDialog : public FileDialog
{
public:
    QString GetOpenFileName(QWidget* parent, const QString& filter) override;
    QString GetSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                            const QString& defaultName) override;
};

} // namespace corvale
