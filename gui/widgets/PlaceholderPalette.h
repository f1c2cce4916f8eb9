// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPalette>

namespace corvale {

// The least contrast a field's placeholder needs against the field: the one for large text and parts
// of the interface, as the hint is meant to read fainter than what is typed.
inline constexpr double kPlaceholderContrast = 3.0;
// How far from the text toward the field's background a placeholder made from the text sits.
inline constexpr double kPlaceholderTowardBase = 0.6;

// The placeholder colour as a field shows it, its transparency laid over the field's background.
QColor ShownPlaceholder(const QPalette& palette, QPalette::ColorGroup group);

// The palette with a placeholder that reads in the groups a usable field shows: kept where it does,
// else made from the text, moved toward the background.
QPalette WithReadablePlaceholder(const QPalette& palette);

// Keeps the application palette's placeholder readable, at once and whenever the application palette
// changes: a desktop theme that sets no placeholder colour leaves Qt's dark one on a dark field.
class PlaceholderPaletteKeeper : public QObject
{
public:
    explicit PlaceholderPaletteKeeper(QObject* parent = nullptr);
    ~PlaceholderPaletteKeeper() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    bool m_bApplying = false; // setting the palette sends the change again
};

} // namespace corvale
