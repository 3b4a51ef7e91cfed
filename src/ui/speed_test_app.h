#pragma once

#include <QWidget>

#include <memory>

class QApplication;
class SpeedTestClient;
class SpeedTestHome;

// The application shell: the one window, titled "VYN Speed Test", with the
// home screen as its only content.
class SpeedTestApp : public QWidget {
    Q_OBJECT
public:
    // The home screen makes its state around `client`.
    explicit SpeedTestApp(std::unique_ptr<SpeedTestClient> client, QWidget *parent = nullptr);
    // Uses `home` as the screen (tests inject one with a prepared state).
    SpeedTestApp(SpeedTestHome *home, QWidget *parent);

    SpeedTestHome *home() const { return home_; }

    // The dark theme from the seed colour and "Tajawal" as the default font,
    // for the whole application. Registers the embedded fonts first.
    static void applyTheme(QApplication &app);

    // A sensible first size, never larger than the screen's free area.
    void placeOnScreen();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();

    SpeedTestHome *home_ = nullptr;
};
