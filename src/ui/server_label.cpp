/*
 * Maps a test server to its display name; only the automatic choice depends on the language.
 */
#include "ui/server_label.h"

#include "model/texts.h"

QString serverLabel(SpeedServer server, AppLanguage language)
{
    switch (server) {
    case SpeedServer::automatic:
        return texts::automaticServer.in(language);
    case SpeedServer::cloudflare:
        return QStringLiteral("Cloudflare");
    case SpeedServer::vyn:
        return QStringLiteral("VYN Edge");
    case SpeedServer::google:
        return QStringLiteral("Google Edge");
    }
    // A value that matches no case yields a null string.
    return {};
}
