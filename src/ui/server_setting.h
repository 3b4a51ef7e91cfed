#pragma once

#include "core/enums.h"
#include "ui/inline_option_setting.h"

#include <functional>

class OptionChip;

// The test server row: one chip per server, labelled by serverLabel.
class ServerSetting : public InlineOptionSetting {
public:
    explicit ServerSetting(QWidget *parent = nullptr);

    void setLanguage(AppLanguage language);
    void setServer(SpeedServer server);
    void setOnChanged(std::function<void(SpeedServer)> onChanged);

    OptionChip *chip(SpeedServer server) const;

private:
    void refresh();

    AppLanguage language_ = AppLanguage::ar;
    SpeedServer server_ = SpeedServer::automatic;
    std::function<void(SpeedServer)> onChanged_;
    QList<OptionChip *> chips_;
};
