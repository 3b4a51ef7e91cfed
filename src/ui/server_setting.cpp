#include "ui/server_setting.h"

#include "ui/option_chip.h"
#include "ui/server_label.h"

ServerSetting::ServerSetting(QWidget *parent) : InlineOptionSetting(parent)
{
    setIcon(QStringLiteral("storage"));
    QList<QWidget *> options;
    for (SpeedServer server : enumValues<SpeedServer>()) {
        auto *chip = new OptionChip;
        chip->setOnTap([this, server] {
            if (onChanged_) {
                onChanged_(server);
            }
        });
        chips_.append(chip);
        options.append(chip);
    }
    setOptions(options);
    refresh();
}

void ServerSetting::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    refresh();
}

void ServerSetting::setServer(SpeedServer server)
{
    if (server == server_) {
        return;
    }
    server_ = server;
    refresh();
}

void ServerSetting::setOnChanged(std::function<void(SpeedServer)> onChanged)
{
    onChanged_ = std::move(onChanged);
}

OptionChip *ServerSetting::chip(SpeedServer server) const
{
    return chips_.at(enumIndex(server));
}

void ServerSetting::refresh()
{
    const bool ar = language_ == AppLanguage::ar;
    setTitle(ar ? QString::fromUtf8("خادم الفحص") : QStringLiteral("Test server"));
    setSubtitle(ar ? QString::fromUtf8("اختر المسار الذي تريد الاعتماد عليه في القياس.")
                   : QStringLiteral("Choose the route used for the measurement."));
    for (SpeedServer server : enumValues<SpeedServer>()) {
        OptionChip *option = chip(server);
        option->setLabel(serverLabel(server, language_));
        option->setSelected(server == server_);
    }
}
