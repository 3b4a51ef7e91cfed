/*
 * Turns one set of inputs into four stacked lines with their texts, colours and directions.
 * setInputs compares the whole set with the one held and, on any difference, has refresh rewrite
 * every line, so no line can lag behind the others.
 */
#include "ui/footer_network_text.h"

#include "ui/accessible_roles.h"

#include "model/texts.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "ui/plain_text_label.h"

#include <QVBoxLayout>

namespace {
Qt::LayoutDirection directionOf(AppLanguage language)
{
    return language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
}
} // namespace

FooterNetworkText::FooterNetworkText(QWidget *parent)
    : QWidget(parent), status_(new PlainTextLabel(this)), ip_(new PlainTextLabel(this)), country_(new PlainTextLabel(this)),
      proxy_(new PlainTextLabel(this))
{
    status_->setObjectName(QStringLiteral("footerStatus"));
    ip_->setObjectName(QStringLiteral("footerIp"));
    country_->setObjectName(QStringLiteral("footerCountry"));
    proxy_->setObjectName(QStringLiteral("footerProxy"));

    status_->setFont(appFont(13, 800));
    status_->setColor(Qt::white);
    ip_->setFont(appFont(12, 700));
    ip_->setColor(colors::lightText);
    // An address reads left to right in both languages.
    ip_->setTextDirection(Qt::LeftToRight);
    country_->setFont(appFont(11, 400));
    country_->setColor(colors::mutedText);
    proxy_->setFont(appFont(11, 700));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addStretch(1);
    for (PlainTextLabel *line : {status_, ip_, country_, proxy_}) {
        // The lines start at the edge where the screen's right-to-left text starts.
        line->setAlignment(Qt::AlignRight);
        // Ignored keeps a long text from widening the column through its size hint. Fixed keeps
        // each line at its own height, so the two stretches share the spare height and centre the
        // block.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(line);
    }
    column->addStretch(1);
    // Shows the default inputs at once; setInputs with equal values would return early and leave
    // the lines blank.
    refresh();
}

void FooterNetworkText::setInputs(const Inputs &inputs)
{
    if (inputs == inputs_) {
        return;
    }
    inputs_ = inputs;
    refresh();
}

QColor FooterNetworkText::proxyColor(std::optional<bool> isProxy)
{
    // No verdict yet has its own grey, apart from both answers, and must be tested before the
    // value is read.
    if (!isProxy.has_value()) {
        return QColor::fromRgba(0xFF8D92AE);
    }
    return *isProxy ? QColor::fromRgba(0xFFFFC14A) : QColor::fromRgba(0xFF2BE2EC);
}

void FooterNetworkText::refresh()
{
    const AppLanguage lang = inputs_.language;
    const Qt::LayoutDirection direction = directionOf(lang);

    // Loading outranks online: with both true the line says that it is checking.
    if (inputs_.loading) {
        status_->setText(texts::checking.in(lang));
    } else if (inputs_.online) {
        status_->setText(texts::online.in(lang));
    } else {
        status_->setText(texts::offline.in(lang));
    }
    status_->setTextDirection(direction);

    // A known address stays on show during a new lookup; the fetching text appears only while
    // there is none.
    if (inputs_.ip.has_value()) {
        ip_->setText(*inputs_.ip);
    } else if (inputs_.loading) {
        ip_->setText(texts::fetchingIp.in(lang));
    } else {
        ip_->setText(texts::ipUnavailable.in(lang));
    }

    country_->setText(texts::countryLine(lang, inputs_.countryText));
    country_->setTextDirection(direction);

    proxy_->setText(inputs_.proxyText);
    proxy_->setTextDirection(direction);
    proxy_->setColor(proxyColor(inputs_.isProxy));
    proxy_->setVisible(inputs_.showProxy);
    // Read back from the labels, so this has to follow the setText calls above, or the name would
    // describe the previous state.
    setAccessibleNameIfChanged(this, QStringList{status_->text(), ip_->text(), country_->text()}.join(QStringLiteral(", ")));
}
