#pragma once

#include "model/enums.h"
#include "model/records.h"

#include <QList>
#include <QStringList>
#include <QWidget>

// The "Recent tests" card: the newest history entries, each as its score and
// a one-line description. It shows at most three of them.
class HistoryStrip : public QWidget {
public:
    static constexpr int shownEntries = 3;
    static constexpr int scoreWidth = 32;

    explicit HistoryStrip(QWidget *parent = nullptr);

    // Newest first, as the history holds them.
    void setEntries(const QList<TestHistoryEntry> &entries);
    void setLanguage(AppLanguage language);

    const QList<TestHistoryEntry> &entries() const { return entries_; }
    AppLanguage language() const { return language_; }

    QString titleText() const;
    // The entries on screen, newest first.
    QList<TestHistoryEntry> shownRows() const;
    // The description of a row: its title, " • ", its summary.
    static QString rowText(const TestHistoryEntry &entry);
    // The description as drawn, before a cut for width: set apart from the
    // direction of the line it stands in, so that an entry keeps the order of
    // the language it was made in under either language, with each value of
    // its summary set apart from the next.
    static QString drawnRowText(const TestHistoryEntry &entry);

    // Geometry of what is drawn, in the strip's coordinates, so that callers
    // can find a row on screen.
    QRectF headerRect() const;
    QRectF scoreRect(int row) const;
    QRectF rowTextRect(int row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();
    double headerHeight() const;
    double rowHeight() const;
    int stripHeight() const;

    QList<TestHistoryEntry> entries_;
    AppLanguage language_ = AppLanguage::ar;
};
