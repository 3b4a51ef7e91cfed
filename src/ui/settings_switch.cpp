/*
 * Builds a card from an icon, a text block and a toggle, and passes each setter on to the part it
 * concerns. The on/off state is held by the toggle alone: setValue writes it there and value reads
 * it back.
 */
#include "ui/settings_switch.h"

#include "ui/accessible_roles.h"

#include "ui/settings_icon.h"
#include "ui/settings_text_block.h"
#include "ui/settings_toggle.h"

#include <QHBoxLayout>

SettingsSwitch::SettingsSwitch(QWidget *parent)
    : SettingsCard(parent), icon_(new SettingsIcon(this)), text_(new SettingsTextBlock(this)),
      toggle_(new SettingsToggle(this))
{
    // Right to left: icon at the right end, the switch at the left end.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the text the spare width and pushes the toggle to the far end.
    row->addWidget(text_, 1);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
}

void SettingsSwitch::setIcon(const QString &ligature)
{
    icon_->setIcon(ligature);
}

void SettingsSwitch::setTitle(const QString &title)
{
    text_->setTitle(title);
    // The toggle is the control a screen reader lands on, so it carries the row's title as its
    // name.
    setAccessibleNameIfChanged(toggle_, title);
}

void SettingsSwitch::setSubtitle(const QString &subtitle)
{
    text_->setSubtitle(subtitle);
    setAccessibleDescriptionIfChanged(toggle_, subtitle);
}

void SettingsSwitch::setValue(bool value)
{
    toggle_->setValue(value);
}

void SettingsSwitch::setOnChanged(std::function<void(bool)> onChanged)
{
    toggle_->setOnChanged(std::move(onChanged));
}

bool SettingsSwitch::value() const
{
    return toggle_->value();
}
