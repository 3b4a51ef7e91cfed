#include "engine/speed_test_client.h"
#include "ui/frame_pacer.h"
#include "ui/speed_test_app.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

// Only where Qt draws through X11 or Wayland does a session name its display
// in the environment; elsewhere (macOS, Windows) there is nothing to check.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
#define VYN_CHECK_DISPLAY 1
#endif

namespace {

#ifdef VYN_CHECK_DISPLAY
// Qt aborts with a stack of its own when no display can be reached; a person
// starting the app should get one plain line instead.
bool displayReachable()
{
    const auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}
#endif

} // namespace

int main(int argc, char **argv)
{
#ifdef VYN_CHECK_DISPLAY
    if (!displayReachable()) {
        std::fputs("vyn-speed-test: no graphical display found (DISPLAY is not set); start it from a desktop session.\n",
                   stderr);
        return 2;
    }
#endif
    QApplication app(argc, argv);
    // Wayland compositors find the task bar icon through the desktop entry;
    // X11 ones take the window's own icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(VYN_APP_ID));
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (sizes.hasNext()) {
        icon.addFile(sizes.next());
    }
    QGuiApplication::setWindowIcon(icon);
    SpeedTestApp::applyTheme(app);
    (new FramePacer(&app))->install();
    // The one real dependency of the app, made here and handed down: the
    // window owns the home state, which owns the client.
    SpeedTestApp window(createSpeedTestClient());
    window.placeOnScreen();
    window.show();
    return app.exec();
}
