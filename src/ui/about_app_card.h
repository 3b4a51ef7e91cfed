#pragma once

#include "model/enums.h"
#include "ui/settings_card.h"

class PlainTextLabel;

// The product's card at the foot of the settings sheet: an initial badge, the
// name, and the version with the maker's web address.
class AboutAppCard : public SettingsCard {
public:
    explicit AboutAppCard(QWidget *parent = nullptr);

    void setLanguage(AppLanguage language);

    PlainTextLabel *nameLabel() const { return name_; }
    PlainTextLabel *versionLabel() const { return version_; }

    static const QString productName;
    static const QString makerAddress;

private:
    void refresh();

    AppLanguage language_ = AppLanguage::ar;
    PlainTextLabel *name_;
    PlainTextLabel *version_;
};
