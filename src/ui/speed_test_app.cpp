/*
 * Wraps the home screen in a window and keeps it stretched over the whole area. Both constructors
 * end in init(), which sets up the window and its focus; with no layout in use, resizeEvent()
 * refits the home screen by hand. applyTheme() is static and changes the application rather than a
 * window.
 */
#include "ui/speed_test_app.h"

#include "model/texts.h"
#include "paint/app_fonts.h"
#include "paint/colors.h"
#include "engine/speed_test_client.h"
#include "ui/speed_test_home.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>

SpeedTestApp::SpeedTestApp(std::unique_ptr<SpeedTestClient> client, QWidget *parent)
    : QWidget(parent), home_(new SpeedTestHome(std::move(client), this))
{
    init();
}

SpeedTestApp::SpeedTestApp(SpeedTestHome *home, QWidget *parent) : QWidget(parent), home_(home)
{
    // Reparenting hands the injected screen to this window, which deletes it as a child; `home`
    // must not be null.
    home_->setParent(this);
    init();
}

void SpeedTestApp::init()
{
    setWindowTitle(texts::appName.toString());
    setMinimumSize(300, 400);
    QPalette page = palette();
    page.setColor(QPalette::Window, colors::pageBackground);
    setPalette(page);
    setAutoFillBackground(true);
    home_->setGeometry(rect());
    // Focus given to the window goes to the home screen, which forwards it to its start button.
    setFocusProxy(home_);
}

void SpeedTestApp::applyTheme(QApplication &app)
{
    registerAppFonts();
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // Colours for what the screens do not colour themselves (tooltips,
    // switches, scroll bars), derived from the seed colour on a dark ground.
    const QColor seed = colors::seed;
    QPalette dark;
    dark.setColor(QPalette::Window, colors::pageBackground);
    dark.setColor(QPalette::WindowText, QColor(0xE6, 0xE8, 0xF2));
    dark.setColor(QPalette::Base, QColor(0x0E, 0x14, 0x1C));
    dark.setColor(QPalette::AlternateBase, QColor(0x16, 0x1D, 0x26));
    dark.setColor(QPalette::Text, QColor(0xE6, 0xE8, 0xF2));
    dark.setColor(QPalette::Button, QColor(0x16, 0x1D, 0x26));
    dark.setColor(QPalette::ButtonText, QColor(0xE6, 0xE8, 0xF2));
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Highlight, seed);
    dark.setColor(QPalette::HighlightedText, QColor(0x00, 0x37, 0x3A));
    dark.setColor(QPalette::ToolTipBase, QColor(0x2B, 0x32, 0x3A));
    dark.setColor(QPalette::ToolTipText, QColor(0xE6, 0xE8, 0xF2));
    dark.setColor(QPalette::PlaceholderText, colors::mutedText);
    dark.setColor(QPalette::Link, seed);
    app.setPalette(dark);
    app.setFont(appFont(14));
}

void SpeedTestApp::placeOnScreen()
{
    QSize wanted(480, 860);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        // With 1366 by 728 free, the height is cut to 688 and the width stays 480. The minimum
        // size is applied last, so it wins on a tiny screen.
        wanted = wanted.boundedTo(free.size() - QSize(0, 40)).expandedTo(minimumSize());
        resize(wanted);
        // rect() must already have the new size here, so the resize comes before the move.
        move(free.center() - rect().center());
    } else {
        resize(wanted);
    }
}

void SpeedTestApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    home_->setGeometry(rect());
}
