#pragma once

#include <QColor>
#include <QWidget>

// The small dot at the start of the server bar: amber while a lookup runs,
// cyan when online, red when offline.
class FooterStatusDot : public QWidget {
public:
    explicit FooterStatusDot(QWidget *parent = nullptr);

    void setLoading(bool loading);
    void setOnline(bool online);

    QColor color() const;
    static QColor colorFor(bool loading, bool online);

    QSize sizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool loading_ = true;
    bool online_ = false;
};
