// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QWidget>
#include <cstdint>

namespace corvale {

// The caption strip across the top of a result view: a filled, framed band with the view's title.
class CCaptionBar : public QWidget
{
    Q_OBJECT

public:
    enum StyleBits : uint32_t
    {
        TextColor = 0x01, // draw the text in the strip's text colour (else the palette's)
        Frame = 0x02,     // fill and frame the band
        Indent = 0x04,    // keep the text 6 px off the aligned edge
        OwnFont = 0x10,   // the strip's own font (else the widget's font)
    };
    static constexpr uint32_t kDefaultStyle = 0x17;
    static constexpr int kHeight = 24; // at the reference font; a larger font makes it taller
    static constexpr int kIndent = 6;
    static constexpr int kTextMargin = 2; // above and below the text at the least

    explicit CCaptionBar(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const { return m_strText; }
    void SetStyle(uint32_t style);
    uint32_t Style() const { return m_dwStyle; }
    // Horizontal alignment of the text (left, right or centred); the text is always one line, centred
    // vertically.
    void SetAlignment(Qt::Alignment alignment);
    Qt::Alignment Alignment() const { return m_alignment; }
    // Framed edges (like the extended edge styles) drop the indent.
    void SetEdge(bool edge);

    QColor FillColor() const;
    QColor FrameColor() const;
    // The text colour (white unless set), or the disabled colour while disabled.
    QColor TextColorUsed() const;
    void SetTextColor(const QColor& color);
    const QFont& CaptionFont() const { return m_font; }
    // The strip's own font, used while the OwnFont bit is set, grown as much as the widget's font is
    // larger than the reference.
    void SetCaptionFont(const QFont& font);
    // The font the text is drawn in.
    QFont ShownFont() const;
    // kHeight grown with the widget's font, and never too low for the text.
    int StripHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QColor DisabledColor() const;
    void FitHeight();

    QString m_strText;
    uint32_t m_dwStyle = kDefaultStyle;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QColor m_textColor = Qt::white;
    QFont m_font;
};

} // namespace corvale
