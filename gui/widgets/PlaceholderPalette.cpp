// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/PlaceholderPalette.h"

#include "core/shared/PaletteColours.h"
#include "gui/widgets/ColorUtil.h"

#include <QApplication>
#include <QEvent>
#include <cmath>

namespace corvale {

namespace {

// Keeps placeholder text readable against the background of edits throughout the application. A
// palette is judged by the placeholder colour as it appears once blended onto the base, and a
// colour too weak is replaced by a mix of text and base with its contrast enforced. The keeper
// applies this when constructed and again after each application palette change.
int Mix(int from, int to, double share)
{
    return int(std::lround(from + (to - from) * share));
}

QColor Mix(const QColor& from, const QColor& to, double share)
{
    return QColor(Mix(from.red(), to.red(), share), Mix(from.green(), to.green(), share),
                  Mix(from.blue(), to.blue(), share));
}

} // namespace

QColor ShownPlaceholder(const QPalette& palette, QPalette::ColorGroup group)
{
    const QColor placeholder = palette.color(group, QPalette::PlaceholderText);
    // The alpha serves as the share: black at alpha 128 of 255 over white shows as grey 127.
    return Mix(palette.color(group, QPalette::Base), placeholder, placeholder.alphaF());
}

QPalette WithReadablePlaceholder(const QPalette& palette)
{
    QPalette readable = palette;
    // The Disabled group keeps its placeholder colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const COLORREF base = ToColorRef(palette.color(group, QPalette::Base));
        if (ContrastRatio(ToColorRef(ShownPlaceholder(palette, group)), base) >= kPlaceholderContrast)
            continue;
        const QColor made = Mix(palette.color(group, QPalette::Text), palette.color(group, QPalette::Base),
                                kPlaceholderTowardBase);
        readable.setColor(group, QPalette::PlaceholderText,
                          ToQColor(EnsureContrast(ToColorRef(made), base, kPlaceholderContrast)));
    }
    return readable;
}

PlaceholderPaletteKeeper::PlaceholderPaletteKeeper(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    Apply();
}

PlaceholderPaletteKeeper::~PlaceholderPaletteKeeper()
{
    qApp->removeEventFilter(this);
}

bool PlaceholderPaletteKeeper::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application object sees events for other objects too, hence the test of
    // watched.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        Apply();
    return QObject::eventFilter(watched, event);
}

void PlaceholderPaletteKeeper::Apply()
{
    if (m_bApplying)
        return;
    // Setting the palette can deliver another palette change to eventFilter before it returns; the
    // flag stops that from recursing.
    m_bApplying = true;
    const QPalette current = QApplication::palette();
    // Only a change sets it: the palette made from a low-contrast theme's text is not changed again.
    if (const QPalette readable = WithReadablePlaceholder(current); readable != current)
        QApplication::setPalette(readable);
    m_bApplying = false;
}

} // namespace corvale
