// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/conn/CConnSheetPages.h"

#include "core/conn/AddressText.h"
#include "core/shared/TextCatalogs.h"

namespace corvale {

namespace {

QString Settings(SettingsText index)
{
    return QString::fromStdString(SettingsTexts()[index]);
}

QStringList Headings()
{
    QStringList columns;
    for (ConnText heading : {ConnText::Protocol, ConnText::LocalAddress, ConnText::LocalPort,
                             ConnText::RemoteAddress, ConnText::RemotePort, ConnText::Status})
        columns << QString::fromStdString(ConnTexts()[heading]);
    return columns;
}

constexpr const char* kOptionalColumnsTitle = QT_TRANSLATE_NOOP("corvale::CConnViewCtrl", "Optional columns");

CListViewPage::Config ViewConfig()
{
    CListViewPage::Config config;
    config.columns = Headings();
    config.defaultWidths = ConnViewOptions().columnWidths;
    config.optionalTitle = CConnViewCtrl::tr(kOptionalColumnsTitle);
    for (int column = ConnColumnCount; column < ConnListColumnCount; ++column)
        config.optionalColumns << QString::fromUtf8(ExtraColumnHeading(column));
    config.optionalDefaultWidths = ConnColumnValues().widths;
    return config;
}

// The swatch ids of the page.
constexpr int kTcpText = 1127;
constexpr int kUdpText = 1129;
constexpr int kSpyText = 1136;
constexpr int kTcpBack = 1128;
constexpr int kUdpBack = 1130;
constexpr int kSpyBack = 1137;
constexpr int kNewBack = 1132;
constexpr int kRemovedBack = 1133;

CColorPage::Config ColorConfig(ConnColors& colors)
{
    const QString tcp = QString::fromStdString(ProtocolText(false));
    const QString udp = QString::fromStdString(ProtocolText(true));
    const QString monitored = Settings(SettingsText::ConnColorMonitorItem);
    CColorPage::Config config;
    config.title = Settings(SettingsText::ConnColorTitle);
    config.textGroup = Settings(SettingsText::ConnColorText);
    config.backGroup = Settings(SettingsText::ConnColorBackground);
    config.text = {
        CColorPage::Bind(tcp, kTcpText, colors, &ConnColors::tcpText),
        CColorPage::Bind(udp, kUdpText, colors, &ConnColors::udpText),
        CColorPage::Bind(monitored, kSpyText, colors, &ConnColors::spyText),
    };
    config.back = {
        CColorPage::Bind(tcp, kTcpBack, colors, &ConnColors::tcpBack),
        CColorPage::Bind(udp, kUdpBack, colors, &ConnColors::udpBack),
        CColorPage::Bind(monitored, kSpyBack, colors, &ConnColors::spyBack),
        CColorPage::Bind(Settings(SettingsText::ConnColorNewItem), kNewBack, colors, &ConnColors::newBack),
        CColorPage::Bind(Settings(SettingsText::ConnColorRemovedItem), kRemovedBack, colors,
                         &ConnColors::removedBack),
    };
    return config;
}

} // namespace

CConnViewCtrl::CConnViewCtrl(ConnViewOptions& options, ConnColumnValues& columns, QWidget* parent)
    : CListViewPage(ViewConfig(), options.columnWidths, options.fullRow, options.gridlines, parent)
{
    BindOptionalColumns(columns.shown, columns.widths);
}

CConColor::CConColor(ConnColors& colors, QWidget* parent) : CColorPage(ColorConfig(colors), parent) {}

} // namespace corvale
