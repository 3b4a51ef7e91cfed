#pragma once

#include "model/enums.h"

#include <QString>
#include <QWidget>

#include <optional>

class PlainTextLabel;

// The stacked identity lines of the server bar: status, IP address, country
// and, when enabled, the proxy verdict. Texts from the network arrive here
// already cleaned by the server bar and are painted as plain text.
class FooterNetworkText : public QWidget {
public:
    struct Inputs {
        bool loading = true;
        bool online = false;
        std::optional<QString> ip;
        QString countryText;
        QString proxyText;
        std::optional<bool> isProxy;
        bool showProxy = true;
        AppLanguage language = AppLanguage::ar;
        bool operator==(const Inputs &) const = default;
    };

    explicit FooterNetworkText(QWidget *parent = nullptr);

    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return inputs_; }

    // The line views, top to bottom; the proxy line is hidden when switched off.
    PlainTextLabel *statusLine() const { return status_; }
    PlainTextLabel *ipLine() const { return ip_; }
    PlainTextLabel *countryLine() const { return country_; }
    PlainTextLabel *proxyLine() const { return proxy_; }

    static QColor proxyColor(std::optional<bool> isProxy);

private:
    void refresh();

    Inputs inputs_;
    PlainTextLabel *status_;
    PlainTextLabel *ip_;
    PlainTextLabel *country_;
    PlainTextLabel *proxy_;
};
