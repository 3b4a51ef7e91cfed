#pragma once

#include <QString>
#include <QWidget>

class PlainTextLabel;

// A row's title above its subtitle, aligned to the right edge (the direction
// of the whole screen in both languages) and each written in the order of its
// own language.
class SettingsTextBlock : public QWidget {
public:
    explicit SettingsTextBlock(QWidget *parent = nullptr, double titleSize = 14.0);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;

    PlainTextLabel *titleLabel() const { return title_; }
    PlainTextLabel *subtitleLabel() const { return subtitle_; }

private:
    PlainTextLabel *title_;
    PlainTextLabel *subtitle_;
};
