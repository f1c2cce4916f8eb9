// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/FileDialog.h"

#include <QFileDialog>

namespace corvale {

namespace {

// "*.*" means every file where these filters come from; the toolkit would read it as names with a point.
QString Pattern(const QString& pattern)
{
    return pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
}

QString Description(QString text)
{
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open > 0 && text.endsWith(QLatin1Char(')')))
        text.truncate(open);
    return text.trimmed();
}

// The extension a name filter gives a typed name: that of its first "*.ext" pattern, else fallback.
QString SuffixOf(const QString& nameFilter, const QString& fallback)
{
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    const QString first = nameFilter.mid(open + 1).chopped(1).section(QLatin1Char(' '), 0, 0);
    const QString suffix = first.startsWith(QLatin1String("*.")) ? first.mid(2) : QString();
    return suffix.isEmpty() || suffix.contains(QLatin1Char('*')) ? fallback : suffix;
}

void ApplyFilters(QFileDialog& dialog, const QString& filter)
{
    const QStringList filters = FileDialog::NameFilters(filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
}

} // namespace

QStringList FileDialog::NameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << Pattern(pattern.trimmed());
        result << QStringLiteral("%1 (%2)").arg(Description(parts[i]), patterns.join(QLatin1Char(' ')));
    }
    return result;
}

QString QtFileDialog::GetOpenFileName(QWidget* parent, const QString& filter)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    ApplyFilters(dialog, filter);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString QtFileDialog::GetSaveFileName(QWidget* parent, const QString& filter, const QString& defaultSuffix,
                                      const QString& defaultName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    ApplyFilters(dialog, filter);
    dialog.setDefaultSuffix(defaultSuffix);
    // A name typed without an extension takes that of the file type chosen, so that it is read back
    // as the rules it holds.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, defaultSuffix](const QString& f) { dialog.setDefaultSuffix(SuffixOf(f, defaultSuffix)); });
    dialog.selectFile(defaultName);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace corvale
