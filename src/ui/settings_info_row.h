#pragma once

#include <QWidget>

class SettingsIcon;
class SettingsTextBlock;

// A plain note in the sheet (not a card): an amber icon beside a title and a
// body text, aligned at the top, right to left.
class SettingsInfoRow : public QWidget {
public:
    explicit SettingsInfoRow(QWidget *parent = nullptr);

    void setIcon(const QString &ligature);
    void setTitle(const QString &title);
    void setBody(const QString &body);

    SettingsIcon *iconView() const { return icon_; }
    SettingsTextBlock *textBlock() const { return text_; }

private:
    SettingsIcon *icon_;
    SettingsTextBlock *text_;
};
