/*
 * Builds a two-row footer and keeps its texts in step with the network identity, mode, language
 * and server. The first row holds the status dot, network text, provider and globe; the second
 * holds the brand and an info line. Each setter ignores an unchanged value, stores a new one and
 * calls refresh(), which derives all the changing content again from the stored fields. The static
 * text helpers choose the wording for missing values, so the child widgets receive finished
 * strings.
 */
#include "ui/server_bar.h"

#include "model/texts.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/text_paint.h"
#include "profiles/mode_catalogue.h"
#include "ui/footer_network_text.h"
#include "ui/footer_status_dot.h"
#include "ui/plain_text_label.h"
#include "ui/server_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Decorative globe at the right end of the first line.
class GlobeBadge : public QWidget {
public:
    explicit GlobeBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // Half a pixel inwards on each side, so the outline, one pixel wide and centred on the
        // edge, stays inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(colors::withAlpha(colors::accentCyan, 0.10));
        painter.setPen(QPen(colors::withAlpha(colors::accentCyan, 0.28), 1.0));
        painter.drawEllipse(box);
        painter.setFont(iconFont(18));
        painter.setPen(colors::accentCyan);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("language"));
    }
};

// Treats a missing value and one of spaces only alike, so both get the fallback wording.
bool isBlank(const std::optional<QString> &text)
{
    return !text.has_value() || text->trimmed().isEmpty();
}

// Decides whether setIdentity() refreshes at all. A field newly shown in the bar must be compared
// here too, or a change in it alone would not appear.
bool sameIdentity(const NetworkIdentity &a, const NetworkIdentity &b)
{
    return a.online() == b.online() && a.ip() == b.ip() && a.city() == b.city() && a.country() == b.country() &&
           a.asn() == b.asn() && a.provider() == b.provider() && a.isProxy() == b.isProxy();
}
} // namespace

ServerBar::ServerBar(QWidget *parent)
    : QWidget(parent), dot_(new FooterStatusDot(this)), network_(new FooterNetworkText(this)),
      provider_(new PlainTextLabel(this)), brand_(new PlainTextLabel(this)), info_(new PlainTextLabel(this))
{
    // Keeps the order of both rows fixed; otherwise a right-to-left application would mirror them.
    setLayoutDirection(Qt::LeftToRight);
    provider_->setObjectName(QStringLiteral("footerProvider"));
    brand_->setObjectName(QStringLiteral("footerBrand"));
    info_->setObjectName(QStringLiteral("footerInfo"));

    provider_->setFont(appFont(12, 700));
    provider_->setColor(colors::lightText);
    provider_->setTextDirection(Qt::LeftToRight);
    provider_->setAlignment(Qt::AlignRight);
    provider_->setMaxLines(2);
    brand_->setFont(appFont(11, 800));
    brand_->setColor(colors::accentCyan);
    brand_->setAlignment(Qt::AlignLeft);
    info_->setFont(appFont(11, 400));
    info_->setColor(colors::mutedText);
    info_->setAlignment(Qt::AlignRight);

    // Ignored horizontal policies make the 6 : 5 split exact, whatever the texts.
    QSizePolicy share(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The policy is copied here before the height-for-width flag is set, so only the provider
    // label gets that flag.
    network_->setSizePolicy(share);
    // setMaxLines(2) had set this flag on the label's own policy, but the setSizePolicy() call
    // below replaces that policy, so the flag has to be set again for the layout to make room for
    // a second line.
    share.setHeightForWidth(true);
    provider_->setSizePolicy(share);
    brand_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    info_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(dot_, 0, Qt::AlignVCenter);
    // The stretch factors divide what the dot, the globe and the gaps leave: 220 pixels become 120
    // for the network text and 100 for the provider. A hidden provider takes no space, and its
    // share goes to the network text.
    first->addWidget(network_, 6);
    first->addWidget(provider_, 5, Qt::AlignVCenter);
    first->addWidget(new GlobeBadge(this), 0, Qt::AlignVCenter);

    auto *second = new QHBoxLayout;
    second->setSpacing(10);
    second->addWidget(brand_);
    // The brand keeps its natural width and the info line takes the rest. Its ignored width policy
    // lets a long text be cut with an ellipsis instead of widening the bar.
    second->addWidget(info_, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addLayout(first);
    column->addLayout(second);
    // Runs last because refresh() writes to all the child widgets; it fills the bar from the
    // default values before a setter is called.
    refresh();
}

void ServerBar::setIdentity(const NetworkIdentity &identity)
{
    if (sameIdentity(identity, identity_)) {
        return;
    }
    identity_ = identity;
    // The stored identity must be replaced first, as refresh() reads only the fields.
    refresh();
}

void ServerBar::setIdentityLoading(bool loading)
{
    if (loading == identityLoading_) {
        return;
    }
    identityLoading_ = loading;
    refresh();
}

void ServerBar::setShowProxy(bool show)
{
    if (show == showProxy_) {
        return;
    }
    showProxy_ = show;
    refresh();
}

void ServerBar::setShowProvider(bool show)
{
    if (show == showProvider_) {
        return;
    }
    showProvider_ = show;
    refresh();
}

void ServerBar::setMode(TestMode mode)
{
    if (mode == mode_) {
        return;
    }
    mode_ = mode;
    refresh();
}

void ServerBar::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    refresh();
}

void ServerBar::setServer(SpeedServer server)
{
    if (server == server_) {
        return;
    }
    server_ = server;
    refresh();
}

QString ServerBar::countryText(const NetworkIdentity &identity, AppLanguage language)
{
    // A blank country gives the language's wording for unknown, while a real name is shown as
    // received, apart from outer spaces.
    const auto country = identity.country();
    if (isBlank(country)) {
        return texts::unknownCountry.in(language);
    }
    return country->trimmed();
}

QString ServerBar::proxyText(std::optional<bool> isProxy, AppLanguage language)
{
    // Three states: no answer yet is worded as unknown and is not taken for "no".
    if (!isProxy.has_value()) {
        return texts::proxyUnknown.in(language);
    }
    return (*isProxy ? texts::proxyYes : texts::proxyNo).in(language);
}

QString ServerBar::providerText(const NetworkIdentity &identity, AppLanguage language)
{
    // The name comes first, then the number, then the unknown wording. A provider of "  " with an
    // ASN of "64500" gives "ASN 64500".
    const auto provider = identity.provider();
    if (!isBlank(provider)) {
        return provider->trimmed();
    }
    const auto asn = identity.asn();
    if (!isBlank(asn)) {
        return QStringLiteral("ASN ") + *asn;
    }
    return texts::providerUnknown.in(language);
}

// Hands over everything, whichever field changed. The labels' own setters drop repeated values, so
// unchanged texts cause no new layout there.
void ServerBar::refresh()
{
    dot_->setLoading(identityLoading_);
    dot_->setOnline(identity_.online());

    // Starts from a fresh object and fills it from the current fields, so nothing is carried over
    // from an earlier refresh. Both the raw proxy answer and its wording are passed.
    FooterNetworkText::Inputs inputs;
    inputs.loading = identityLoading_;
    inputs.online = identity_.online();
    inputs.ip = identity_.ip();
    inputs.countryText = countryText(identity_, language_);
    inputs.proxyText = proxyText(identity_.isProxy(), language_);
    inputs.isProxy = identity_.isProxy();
    inputs.showProxy = showProxy_;
    inputs.language = language_;
    network_->setInputs(inputs);

    provider_->setText(providerText(identity_, language_));
    // The text is set even while the label is hidden, so it is current when the label is shown
    // again.
    provider_->setVisible(showProvider_);

    // Changes only the reading direction inside the two labels. Their alignment is absolute, so
    // the brand stays on the left and the info line on the right in both languages.
    const Qt::LayoutDirection direction = language_ == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
    brand_->setText(texts::netLab.in(language_));
    brand_->setTextDirection(direction);
    info_->setText(texts::footerInfo(modeLabel(mode_, language_), serverLabel(server_, language_)));
    info_->setTextDirection(direction);
    // New texts or a hidden provider can change the size the bar needs, so the parent layout is
    // asked to look again.
    updateGeometry();
}

void ServerBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawCardSurface(painter, rect(), 0.72, 0.08, 20);
}
