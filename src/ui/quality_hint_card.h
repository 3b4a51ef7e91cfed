#pragma once

#include "model/enums.h"

#include <QStringList>
#include <QWidget>

// The quality hints of the last completed run: a score line, the ratings and
// a recommendation, one line each, cut with an ellipsis when too wide and
// laid out in the language's direction. Its accessible name is its text.
class QualityHintCard : public QWidget {
public:
    explicit QualityHintCard(QWidget *parent = nullptr);

    void setLines(const QStringList &lines);
    void setLanguage(AppLanguage language);

    const QStringList &lines() const { return lines_; }
    AppLanguage language() const { return language_; }
    // The lines as drawn at the card's width, ellipsis included.
    QStringList displayedLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();
    double lineWidth() const;

    QStringList lines_;
    AppLanguage language_ = AppLanguage::ar;
};
