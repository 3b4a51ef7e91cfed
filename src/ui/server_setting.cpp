#include "ui/server_setting.h"

#include "ui/server_label.h"

ServerSetting::ServerSetting(QWidget *parent)
    : ChoiceSetting(QStringLiteral("storage"), SpeedServer::automatic,
                    {QString::fromUtf8("خادم الفحص"), QStringLiteral("Test server"),
                     QString::fromUtf8("اختر المسار الذي تريد الاعتماد عليه في القياس."),
                     QStringLiteral("Choose the route used for the measurement.")},
                    serverLabel, parent)
{
}
