#include "ui/start_button.h"

#include "model/number_text.h"
#include "model/texts.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "paint/device_pixels.h"
#include "paint/soft_shadow.h"
#include "paint/text_line.h"
#include "ui/accessible_roles.h"
#include "ui/focus_ring.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <optional>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double shadowBlur = 18;
const QColor shadowColour = colors::withAlpha(colors::accentCyan, 0.42);

double shadowRoom()
{
    return shadowMargin(shadowSigma(shadowBlur));
}

TextLine centreLine(const QString &text, double fontSize)
{
    return TextLine(text, appFont(fontSize, 700), Qt::RightToLeft);
}

TextLine captionLine(const QString &caption)
{
    return TextLine(caption, appFont(16, 800), Qt::LeftToRight);
}

TextLine stoppingLine(const QString &text, AppLanguage language)
{
    return TextLine(text, appFont(13, 700), language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight);
}
} // namespace

StartButton::StartButton(QWidget *parent)
    : QAbstractButton(parent), fade_(new QVariantAnimation(this)), controller_(new QVariantAnimation(this))
{
    installAccessibleRoles();
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    clock_.start();
    focusRing::follow();
    // Mouse, keys and the accessibility press action all end in a click.
    connect(this, &QAbstractButton::clicked, this, &StartButton::tap);

    controller_->setStartValue(0.0);
    controller_->setEndValue(1.0);
    controller_->setDuration(passMs);
    controller_->setLoopCount(-1);
    connect(controller_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setAnimationValue(value.toDouble()); });

    // The fade only paces repaints; opacities are read from the clock, so a
    // change in the middle of a fade carries on from where the texts stand.
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(crossFadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, &StartButton::fadeStepped);
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        std::erase_if(entries_, [](const Entry &entry) { return !entry.incoming; });
        // The animation's timer can end the fade a tick before the clock
        // does; nothing repaints after it, so the text left must stand at
        // full opacity rather than where the clock had it.
        for (Entry &entry : entries_) {
            entry.fromOpacity = 1.0;
        }
        update();
    });

    setFixedSize(sizeHint());
    rebuild();
}

void StartButton::setMode(TestMode mode)
{
    if (mode == mode_) {
        return;
    }
    mode_ = mode;
    rebuild();
}

void StartButton::setPhase(TestPhase phase)
{
    if (phase == phase_) {
        return;
    }
    phase_ = phase;
    rebuild();
}

void StartButton::setProgress(double progress)
{
    if (progress == progress_) {
        return;
    }
    progress_ = progress;
    // Only the arc on the track shows it, outside the still middle: while
    // the ring turns, its next step repaints the arc anyway.
    if (!isAnimating()) {
        update();
    }
}

void StartButton::setValue(double value, GaugeUnit unit)
{
    if (value == value_ && unit == unit_) {
        return;
    }
    value_ = value;
    unit_ = unit;
    rebuild();
}

void StartButton::setLanguage(AppLanguage language)
{
    if (language == language_) {
        return;
    }
    language_ = language;
    rebuild();
}

void StartButton::setGaugeSize(double size)
{
    if (size == size_ || !(size > 0)) {
        return;
    }
    size_ = size;
    setFixedSize(sizeHint());
    updateGeometry();
    rebuild();
}

void StartButton::setTapBurst(bool tapBurst)
{
    if (tapBurst == tapBurst_) {
        return;
    }
    tapBurst_ = tapBurst;
    update();
}

void StartButton::setStopPending(bool stopPending)
{
    if (stopPending == stopPending_) {
        return;
    }
    stopPending_ = stopPending;
    rebuild();
}

void StartButton::setOnTap(std::function<void()> onTap)
{
    onTap_ = std::move(onTap);
}

QString StartButton::idleLabel() const
{
    return (mode_ == TestMode::speed ? texts::startSpeed : texts::startProfile).in(language_);
}

QString StartButton::phaseLabel() const
{
    switch (phase_) {
    case TestPhase::ping:
        return texts::pingPhase.in(language_);
    case TestPhase::download:
        return texts::downloadPhase.in(language_);
    case TestPhase::upload:
        return texts::uploadPhase.in(language_);
    default:
        return idleLabel();
    }
}

bool StartButton::showsCaption() const
{
    return value_ > 0 && isRunning();
}

QString StartButton::captionText() const
{
    return unit_ == GaugeUnit::ms ? QStringLiteral("ms") : QStringLiteral("Mbps");
}

QString StartButton::accessibleValue() const
{
    if (!showsCaption()) {
        return QString();
    }
    return text_ + QLatin1Char(' ') + captionText();
}

QString StartButton::stoppingText() const
{
    return stopPending_ ? texts::stoppingCaption.in(language_) : QString();
}

bool StartButton::showsFocusRing() const
{
    return focusRing::shows(this);
}

void StartButton::rebuild()
{
    const bool figure = showsCaption();
    fontSize_ = std::min(figure ? 56.0 : 46.0, 0.24 * size_);
    const QString figureText = unit_ == GaugeUnit::ms ? fixedText(value_, 0) : rateText(value_);
    text_ = figure ? figureText : (isRunning() ? phaseLabel() : idleLabel());

    const qint64 now = clock_.elapsed();
    auto current = std::find_if(entries_.begin(), entries_.end(), [](const Entry &e) { return e.incoming; });
    if (!isVisible()) {
        // Nothing on screen to fade from: the first inputs show at once.
        fade_->stop();
        entries_.clear();
        entries_.push_back({text_, fontSize_, isRunning(), true, 1.0, now, {}, {}});
    } else if (current == entries_.end()) {
        entries_.push_back({text_, fontSize_, isRunning(), true, 1.0, now, {}, {}});
    } else if (current->text == text_) {
        if (current->fontSize != fontSize_ || current->shadow != isRunning()) {
            current->fontSize = fontSize_;
            current->shadow = isRunning();
            current->image = QImage();
        }
    } else {
        current->fromOpacity = opacityOf(*current, now);
        current->incoming = false;
        current->changedAtMs = now;
        for (Entry &entry : entries_) {
            if (!entry.incoming && &entry != &*current) {
                entry.fromOpacity = opacityOf(entry, now);
                entry.changedAtMs = now;
            }
        }
        entries_.push_back({text_, fontSize_, isRunning(), true, 0.0, now, {}, {}});
        fade_->stop();
        fade_->start();
    }
    // Named by what a press does: the live figure is its value (see
    // accessibleValue()), so a screen reader is not told of every publish.
    const QString name = isRunning() ? texts::stopTest.in(language_) : text_;
    setAccessibleNameIfChanged(this, name);
    followRunning();
    const Middle middle{text_, fontSize_, isRunning(), figure ? captionText() : QString(),
                        stopPending_ ? stoppingText() : QString(), language_, size_};
    // On a live link most new values read as the last did: the ring's steps
    // go on leaving the middle alone then.
    if (middle != middle_ || !isAnimating()) {
        changed();
    }
    middle_ = middle;
}

void StartButton::changed()
{
    // While the ring turns, its next step repaints within a frame anyway: a
    // change in between waits for it instead of costing a frame of its own.
    if (!isAnimating()) {
        update();
    } else {
        wholeNextStep_ = true;
    }
}

void StartButton::fadeStepped()
{
    // Only the texts' opacities change, each within the rectangle it was
    // placed in; the ring's step repaints around the middle. A text not yet
    // placed (the fade has just started, outside any step) takes the whole
    // button with the next step rather than a frame of its own.
    if (!isAnimating()) {
        changed();
        return;
    }
    QRegion texts;
    for (const Entry &entry : entries_) {
        if (entry.placed.isEmpty()) {
            changed();
            return;
        }
        texts += entry.placed;
    }
    update(texts);
}

void StartButton::followRunning()
{
    if (isRunning() && !isAnimating()) {
        controller_->start();
    } else if (!isRunning() && isAnimating()) {
        controller_->stop();
        setAnimationValue(0);
    }
}

bool StartButton::isAnimating() const
{
    return controller_->state() == QAbstractAnimation::Running;
}

void StartButton::setAnimationValue(double value)
{
    if (value == animationValue_) {
        return;
    }
    animationValue_ = value;
    // A step alone moves only the ring's outer parts; the middle, with its
    // figure and caption, is repainted only when something there changed
    // (a fade's ticks repaint its texts themselves).
    const QRect still = stillSquare();
    if (wholeNextStep_ || !isAnimating() || still.isEmpty()) {
        wholeNextStep_ = false;
        update();
        return;
    }
    update(QRegion(rect()) - still);
}

QRect StartButton::stillSquare() const
{
    const QRectF square = squareRect();
    const double half = RingPainter::stillRadius(square.size()) / std::numbers::sqrt2;
    const QPointF centre = square.center();
    // Whole pixels inside it only.
    const int left = int(std::ceil(centre.x() - half));
    const int top = int(std::ceil(centre.y() - half));
    const int right = int(std::floor(centre.x() + half));
    const int bottom = int(std::floor(centre.y() + half));
    if (right <= left || bottom <= top) {
        return {};
    }
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

double StartButton::opacityOf(const Entry &entry, qint64 nowMs) const
{
    const double moved = double(nowMs - entry.changedAtMs) / crossFadeMs;
    return entry.incoming ? std::min(1.0, entry.fromOpacity + moved) : std::max(0.0, entry.fromOpacity - moved);
}

std::vector<StartButton::ShownText> StartButton::shownTexts() const
{
    const qint64 now = clock_.elapsed();
    std::vector<ShownText> shown;
    for (const Entry &entry : entries_) {
        const double opacity = opacityOf(entry, now);
        if (opacity > 0 || entry.incoming) {
            shown.push_back({entry.text, opacity});
        }
    }
    return shown;
}

int StartButton::marginFor(double size)
{
    return RingPainter::overflowMargin(QSizeF(size, size));
}

QRectF StartButton::squareRect() const
{
    return {double(margin()), double(margin()), size_, size_};
}

QSize StartButton::sizeHint() const
{
    const int side = int(std::ceil(size_)) + 2 * margin();
    return {side, side};
}

const QImage &StartButton::imageOf(Entry &entry, double devicePixelRatio)
{
    if (!entry.image.isNull() && entry.image.devicePixelRatio() == devicePixelRatio) {
        return entry.image;
    }
    const auto kept = std::find_if(keptImages_.begin(), keptImages_.end(), [&](const KeptImage &image) {
        return image.text == entry.text && image.fontSize == entry.fontSize && image.shadow == entry.shadow &&
               image.image.devicePixelRatio() == devicePixelRatio;
    });
    if (kept != keptImages_.end()) {
        entry.image = kept->image;
        return entry.image;
    }
    // The text and its blurred shadow are drawn once per text, not per frame.
    ++textRenders_;
    const TextLine line = centreLine(entry.text, entry.fontSize);
    const double room = shadowRoom();
    const QSizeF canvas(line.width() + 2 * room, entry.fontSize + 2 * room);
    const QImage text = line.whiteImage(canvas, devicePixelRatio, room, room + line.baselineIn(1.0));
    if (entry.shadow) {
        QImage withShadow = softShadow(text, shadowSigma(shadowBlur), shadowColour);
        QPainter p(&withShadow);
        p.drawImage(QPointF(0, 0), text);
        p.end();
        entry.image = withShadow;
    } else {
        entry.image = text;
    }
    keptImages_.push_front({entry.text, entry.fontSize, entry.shadow, entry.image});
    if (keptImages_.size() > keptImageCount) {
        keptImages_.pop_back();
    }
    return entry.image;
}

void StartButton::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = squareRect();
    painter.save();
    painter.translate(square.topLeft());
    ringPainter().paint(painter, square.size(), ringCache_);
    painter.restore();

    // The column of text and caption takes only the height it needs and sits
    // in the middle; texts fading in and out share its top line.
    const qint64 now = clock_.elapsed();
    double stackHeight = 0;
    for (const Entry &entry : entries_) {
        stackHeight = std::max(stackHeight, entry.fontSize);
    }
    const bool caption = showsCaption();
    if (!unitLine_ || unitLine_->text() != captionText()) {
        unitLine_.emplace(captionLine(captionText()));
    }
    const TextLine &unitLine = *unitLine_;
    const double captionHeight = caption ? unitLine.ascent() + unitLine.descent() : 0;
    // Laid out only while a stop waits: most frames never show it.
    std::optional<TextLine> stopLine;
    if (stopPending_) {
        stopLine.emplace(stoppingLine(stoppingText(), language_));
    }
    const double stopHeight = stopLine ? stopLine->ascent() + stopLine->descent() : 0;
    const double top = square.top() + (square.height() - stackHeight - captionHeight - stopHeight) / 2;
    const double middle = square.center().x();
    const double ratio = devicePixelRatioF();
    const double room = shadowRoom();
    // Most of the ring's steps leave the middle out of the repaint: the texts
    // there need not be drawn only to be clipped away.
    const QRegion &exposed = event->region();
    const auto shows = [&](const QRectF &area) { return exposed.intersects(area.toAlignedRect()); };

    for (Entry &entry : entries_) {
        const QImage &image = imageOf(entry, ratio);
        const QPointF at(middle - (image.width() / ratio - 2 * room) / 2 - room,
                         top + (stackHeight - entry.fontSize) / 2 - room);
        const QRectF area(at, image.deviceIndependentSize());
        entry.placed = area.toAlignedRect();
        const double opacity = opacityOf(entry, now);
        if (opacity <= 0 || !shows(area)) {
            continue;
        }
        painter.setOpacity(opacity);
        // A wide figure reaches past the still middle: under the clip of a
        // step's repaint, a few rows at a time keep it off Qt's threads.
        drawImageInBands(painter, at, image);
    }
    painter.setOpacity(1);
    const auto drawLine = [&](const TextLine &line, const QColor &colour, double lineTop) {
        const QRectF area(middle - line.width() / 2, lineTop, line.width(), line.ascent() + line.descent());
        // A pixel to spare for anti-aliased edges past the line's metrics.
        if (shows(area.adjusted(-1, -1, 1, 1))) {
            painter.setPen(colour);
            line.draw(painter, area.left(), lineTop + line.ascent());
        }
    };
    if (caption) {
        drawLine(unitLine, colors::mutedText, top + stackHeight);
    }
    if (stopLine) {
        drawLine(*stopLine, colors::lightText, top + stackHeight + captionHeight);
    }
}

void StartButton::tap()
{
    // A copy, so the callback may replace itself or close the window.
    const auto onTap = onTap_;
    if (onTap) {
        onTap();
    }
}

bool StartButton::hitButton(const QPoint &pos) const
{
    return squareRect().contains(QPointF(pos));
}

void StartButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        if (!event->isAutoRepeat()) {
            click();
        }
        return;
    default:
        // Not QAbstractButton's: it moves focus on arrow keys, which must
        // reach the scroll area instead.
        QWidget::keyPressEvent(event);
    }
}
