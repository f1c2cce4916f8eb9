#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace corvale {

// The program's file dialogs. Filters are written in the stored "Text|pattern|...||" form; tests
// answer the next dialog through SetNextFileName instead of showing it.
class FileDialog
{
public:
    // Empty when the user cancels.
    static QString GetOpenFileName(QWidget* parent, const QString& filter);
    static QString GetSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                                   const QString& defaultName);

    // "Monitor files (*.monitor)|*.monitor|All files (*.*)|*.*||" as the toolkit's name filters
    // ("Monitor files (*.monitor)", "All files (*)").
    static QStringList NameFilters(const QString& filter);

    // The next dialog is not shown and answers name (an empty name cancels it).
    static void SetNextFileName(const QString& name);

private:
    static std::optional<QString> TakeNextFileName();
};

} // namespace corvale
