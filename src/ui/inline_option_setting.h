#pragma once

#include "ui/settings_card.h"

#include <QList>

class SettingsIcon;
class SettingsTextBlock;

// A settings card with an icon, title and subtitle on one line and, under
// them, a line of option chips that wraps onto further lines when narrow.
// The chips run in the row's direction: from the right in the sheet.
class InlineOptionSetting : public SettingsCard {
public:
    explicit InlineOptionSetting(QWidget *parent = nullptr);

    void setIcon(const QString &ligature);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // Takes the chips, in their display order; earlier ones are deleted.
    void setOptions(const QList<QWidget *> &options);
    const QList<QWidget *> &options() const { return options_; }

    SettingsTextBlock *textBlock() const { return text_; }

private:
    class ChipFlow;

    SettingsIcon *icon_;
    SettingsTextBlock *text_;
    ChipFlow *flow_;
    QList<QWidget *> options_;
};
