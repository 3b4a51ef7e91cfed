/*
 * Sets up the generic choice row for test servers, with serverLabel naming the chips.
 */
#include "ui/server_setting.h"

#include "model/texts.h"
#include "ui/server_label.h"

ServerSetting::ServerSetting(QWidget *parent)
    : ChoiceSetting(QStringLiteral("storage"), SpeedServer::automatic, texts::serverRow, serverLabel, parent)
{
}
