/*
 * Lays out the product card: a painted badge with the product's initial beside two stacked labels,
 * the name and the version line. The constructor sets what stays fixed, such as fonts, colours and
 * layout. What depends on the language is set in refresh(), which the constructor runs once and
 * setLanguage() runs again on a change.
 */
#include "ui/about_app_card.h"

#include "model/texts.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "ui/plain_text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTextOption>
#include <QVBoxLayout>

const QString AboutAppCard::productName = texts::appName.toString();
const QString AboutAppCard::makerAddress = QStringLiteral("vyn.app");

namespace {
class InitialBadge : public QWidget {
public:
    explicit InitialBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(42, 42);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // The inset centres the 1 px outline on pixel middles: in the 42 px badge the box runs
        // from 0.5 to 41.5, so the stroke fills the outermost pixels instead of being half cut
        // off.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(colors::withAlpha(colors::accentCyan, 0.12));
        painter.setPen(QPen(colors::withAlpha(colors::accentCyan, 0.35), 1.0));
        painter.drawRoundedRect(box, 12, 12);
        painter.setFont(appFont(24, 900));
        painter.setPen(Qt::white);
        QTextOption option(Qt::AlignCenter);
        option.setTextDirection(Qt::LeftToRight);
        painter.drawText(box, AboutAppCard::productName.left(1), option);
    }
};
} // namespace

AboutAppCard::AboutAppCard(QWidget *parent) : SettingsCard(parent), name_(new PlainTextLabel(this)), version_(new PlainTextLabel(this))
{
    setCardColors(colors::withAlpha(colors::accentCyan, 0.04), colors::withAlpha(colors::accentCyan, 0.18));
    name_->setFont(appFont(15, 800));
    name_->setColor(Qt::white);
    name_->setText(productName);
    // The name reads left to right in both languages; refresh() moves only its alignment.
    name_->setTextDirection(Qt::LeftToRight);
    version_->setFont(appFont(11.5, 400));
    version_->setColor(colors::mutedText);
    for (PlainTextLabel *text : {name_, version_}) {
        // Ignored drops the labels' width hints, so a long text cannot widen the card; they get
        // the width the badge leaves over.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addStretch(1);
    lines->addWidget(name_);
    lines->addWidget(version_);
    lines->addStretch(1);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new InitialBadge(this), 0, Qt::AlignVCenter);
    row->addLayout(lines, 1);
    // Needed here because setLanguage() returns early for the language the card starts with, which
    // would leave the version line empty.
    refresh();
}

void AboutAppCard::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    refresh();
}

void AboutAppCard::refresh()
{
    const bool ar = language_ == AppLanguage::ar;
    // This card's line follows the language, unlike the other rows.
    setLayoutDirection(ar ? Qt::RightToLeft : Qt::LeftToRight);
    const Qt::Alignment start = ar ? Qt::AlignRight : Qt::AlignLeft;
    name_->setAlignment(start);
    version_->setAlignment(start);
    version_->setTextDirection(ar ? Qt::RightToLeft : Qt::LeftToRight);
    version_->setText(texts::versionLine(language_, makerAddress));
}
