// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSplitter>

namespace corvale {

// The frame's two columns: the view bar (column 0) and the view frame (column 1). Column 0 can be
// hidden and shown again at its previous width.
class CFrameSplitter : public QSplitter
{
    Q_OBJECT

public:
    static constexpr int kBarWidth = 4;
    static constexpr int kTopInset = 8;

    explicit CFrameSplitter(QWidget* parent = nullptr);

    void SetColumns(QWidget* column0, QWidget* column1);
    void SetColumnWidths(int width0, int width1);
    // The two widths; while column 0 is hidden, the widths it had when it was hidden.
    std::pair<int, int> ColumnWidths() const;

    void HideColumn0();
    void ShowColumn0();
    bool IsColumn0Shown() const { return m_bColumn0Shown; }

private:
    QList<int> CurrentSizes() const;

    bool m_bColumn0Shown = true;
    QList<int> m_requestedSizes;
    QList<int> m_savedSizes;
};

} // namespace corvale
