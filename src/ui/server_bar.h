#pragma once

#include "model/enums.h"
#include "model/records.h"

#include <QWidget>

class FooterNetworkText;
class FooterStatusDot;
class PlainTextLabel;

// The panel under the status line: the public network identity with its
// lookup state, the provider, and a line naming the mode and the test server.
// Its rows run left to right in both languages.
class ServerBar : public QWidget {
public:
    explicit ServerBar(QWidget *parent = nullptr);

    void setIdentity(const NetworkIdentity &identity);
    void setIdentityLoading(bool loading);
    void setShowProxy(bool show);
    void setShowProvider(bool show);
    void setMode(TestMode mode);
    void setLanguage(AppLanguage language);
    void setServer(SpeedServer server);

    // Texts resolved from the identity, cleaned of control characters.
    static QString countryText(const NetworkIdentity &identity, AppLanguage language);
    static QString proxyText(std::optional<bool> isProxy, AppLanguage language);
    static QString providerText(const NetworkIdentity &identity, AppLanguage language);

    FooterStatusDot *statusDot() const { return dot_; }
    FooterNetworkText *networkText() const { return network_; }
    PlainTextLabel *providerLabel() const { return provider_; }
    PlainTextLabel *brandLabel() const { return brand_; }
    PlainTextLabel *infoLabel() const { return info_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    NetworkIdentity identity_ = offlineIdentity;
    bool identityLoading_ = true;
    bool showProxy_ = true;
    bool showProvider_ = true;
    TestMode mode_ = TestMode::speed;
    AppLanguage language_ = AppLanguage::ar;
    SpeedServer server_ = SpeedServer::automatic;

    FooterStatusDot *dot_;
    FooterNetworkText *network_;
    PlainTextLabel *provider_;
    PlainTextLabel *brand_;
    PlainTextLabel *info_;
};
