// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/AppIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resources live in a static library, whose initialiser the linker keeps only when called.
static void InitCorvaleResources()
{
    Q_INIT_RESOURCE(corvale);
}

namespace corvale {

namespace {

// Rendered from the drawing at each size, so that every size is drawn crisp rather than scaled.
QIcon SvgIcon(const QString& resource)
{
    static const bool initialised = (InitCorvaleResources(), true);
    Q_UNUSED(initialised);
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return {};
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QList<QIcon> SvgIcons(const char* folder, std::initializer_list<const char*> names)
{
    QList<QIcon> icons;
    for (const char* name : names)
        icons << SvgIcon(QStringLiteral(":/icons/%1/%2").arg(QLatin1String(folder), QLatin1String(name)));
    return icons;
}

} // namespace

QIcon AppIcon()
{
    return SvgIcon(QStringLiteral(":/icons/app"));
}

QList<QIcon> TrayBlinkIcons()
{
    return {SvgIcon(QStringLiteral(":/icons/tray-blink-1")), SvgIcon(QStringLiteral(":/icons/tray-blink-2"))};
}

QList<QIcon> ToolbarImages()
{
    return SvgIcons("toolbar", {"save", "connections", "statistics", "system", "options", "refresh", "close",
                                "ping", "tracer", "open"});
}

QList<QIcon> ViewBarImages()
{
    return SvgIcons("viewbar", {"tcp", "udp", "ip", "icmp", "network", "adapters", "interface", "routes",
                                "arp", "ping", "tracer", "settings"});
}

} // namespace corvale
