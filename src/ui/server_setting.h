#pragma once

#include "ui/choice_setting.h"

// The test server row: one chip per server, labelled by serverLabel.
class ServerSetting : public ChoiceSetting<SpeedServer> {
public:
    explicit ServerSetting(QWidget *parent = nullptr);

    void setServer(SpeedServer server) { setValue(server); }
};
