#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

// One paragraph of plain text, painted: never interpreted as markup, laid out
// in an explicit direction, cut with an ellipsis after `maxLines` lines.
// The footer, the status line and the settings rows set their texts through it.
class PlainTextLabel : public QWidget {
public:
    explicit PlainTextLabel(QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return text_; }
    void setColor(const QColor &color);
    QColor color() const { return color_; }
    // Paragraph direction; Qt::LayoutDirectionAuto takes it from the first strong letter.
    void setTextDirection(Qt::LayoutDirection direction);
    Qt::LayoutDirection textDirection() const { return direction_; }
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter, always taken as absolute.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }
    // 1 draws one line; more wraps at word boundaries; 0 wraps without limit.
    void setMaxLines(int maxLines);
    int maxLines() const { return maxLines_; }
    // When set, lines break only between words, and a word wider than the
    // line is cut with an ellipsis instead of broken in two.
    void setWholeWords(bool wholeWords);
    bool wholeWords() const { return wholeWords_; }

    // The lines as they are drawn at `width`, ellipsis included.
    QStringList displayedLines(double width) const;
    QStringList displayedLines() const { return displayedLines(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double lineHeight() const;
    // The direction every line is laid out in; an automatic one is taken from
    // the whole text, so that a wrapped line starting with a word of the other
    // script keeps the paragraph's direction.
    Qt::LayoutDirection paragraphDirection() const;
    void relayout();

    // The last lines laid out and what they were laid out for: most paints
    // are of the same text at the same width, behind a moving background.
    struct Laidout {
        QString text;
        QFont font;
        double width = -1;
        int maxLines = 0;
        bool wholeWords = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QStringList lines;
    };
    QStringList layOut(double width) const;

    mutable Laidout laidout_;
    QString text_;
    QColor color_{Qt::white};
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    int maxLines_ = 1;
    bool wholeWords_ = false;
};
