#pragma once

#include "core/enums.h"
#include "ui/settings_card.h"

class FooterText;

// The product's card at the foot of the settings sheet: an initial badge, the
// name, and the version with the maker's web address.
class AboutAppCard : public SettingsCard {
public:
    explicit AboutAppCard(QWidget *parent = nullptr);

    void setLanguage(AppLanguage language);

    FooterText *nameLabel() const { return name_; }
    FooterText *versionLabel() const { return version_; }

    static const QString productName;
    static const QString makerAddress;

private:
    void refresh();

    AppLanguage language_ = AppLanguage::ar;
    FooterText *name_;
    FooterText *version_;
};
