#include "ui/server_label.h"

QString serverLabel(SpeedServer server, AppLanguage language)
{
    switch (server) {
    case SpeedServer::automatic:
        return language == AppLanguage::ar ? QString::fromUtf8("تلقائي") : QStringLiteral("Auto");
    case SpeedServer::cloudflare:
        return QStringLiteral("Cloudflare");
    case SpeedServer::vyn:
        return QStringLiteral("VYN Edge");
    case SpeedServer::google:
        return QStringLiteral("Google Edge");
    }
    return {};
}
