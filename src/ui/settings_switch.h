/*
 * Declares a settings row built from an icon, a text block and a toggle, filled through setters,
 * with plain pointers to the three parts for callers that need them.
 */
#pragma once

#include "ui/settings_card.h"

#include <functional>

class SettingsIcon;
class SettingsTextBlock;
class SettingsToggle;

// A settings card with an icon, a title and subtitle, and an on/off switch.
class SettingsSwitch : public SettingsCard {
public:
    explicit SettingsSwitch(QWidget *parent = nullptr);

    void setIcon(const QString &ligature);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged);

    bool value() const;
    SettingsIcon *iconView() const { return icon_; }
    SettingsTextBlock *textBlock() const { return text_; }
    SettingsToggle *toggle() const { return toggle_; }

private:
    // None of these has a default value, so the constructor must set all three before an accessor
    // reads them.
    SettingsIcon *icon_;
    SettingsTextBlock *text_;
    SettingsToggle *toggle_;
};
