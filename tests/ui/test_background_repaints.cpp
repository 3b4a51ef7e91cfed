#include "ui/app_background.h"
#include "support/test_registry.h"
#include "view_probe.h"

#include <QApplication>
#include <QPaintEvent>
#include <QVariantAnimation>
#include <QTest>

#include <memory>

namespace {
// Keeps what each paint was asked to cover and the frame it showed.
class RecordingBackground : public AppBackground {
public:
    struct Paint {
        QRegion region;
        double value;
    };
    std::vector<Paint> paints;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        paints.push_back({event->region(), animationValue()});
        AppBackground::paintEvent(event);
    }
};

QVariantAnimation *animationOf(AppBackground &view)
{
    return view.findChild<QVariantAnimation *>();
}
} // namespace

class TestBackgroundRepaints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void animationRepaintsWhereThePartsWereAndAre()
    {
        RecordingBackground view;
        view.resize(280, 450);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setRunning(true);
        QTest::qWait(400);
        QVERIFY(view.paints.size() > 5);
        // From the first animation frame on (the start of the run repaints
        // the whole view once, for the sheen's stronger alphas).
        const QRegion whole(view.rect());
        int partial = 0;
        for (std::size_t i = 1; i < view.paints.size(); ++i) {
            const auto &before = view.paints[i - 1];
            const auto &now = view.paints[i];
            if (now.region == whole) {
                continue;
            }
            ++partial;
            QRegion moving;
            for (double value : {before.value, now.value}) {
                for (const QRect &r : BackgroundPainter(AppThemeStyle::neon, true, value).movingRects(view.size())) {
                    moving += r;
                }
            }
            QVERIFY2(now.region.intersected(moving) == moving,
                     qPrintable(QStringLiteral("frame %1: %2 -> %3").arg(i).arg(before.value).arg(now.value)));
        }
        // Nearly every animation frame leaves the still parts alone.
        QVERIFY2(partial >= int(view.paints.size()) - 3,
                 qPrintable(QStringLiteral("%1 of %2").arg(partial).arg(view.paints.size())));
    }

    void framesFromPartialRepaintsEqualAWholeFrame_data()
    {
        QTest::addColumn<AppThemeStyle>("style");
        QTest::addColumn<int>("runMs");
        // Where the view sits in its window (none: it is the window).
        QTest::addColumn<QPoint>("inWindow");
        const QPoint alone(-1, -1);
        QTest::newRow("neon, a short run") << AppThemeStyle::neon << 300 << alone;
        QTest::newRow("ocean, past a particle's wrap") << AppThemeStyle::ocean << 900 << alone;
        QTest::newRow("graphite, inside a window") << AppThemeStyle::graphite << 300 << QPoint(17, 23);
    }
    void framesFromPartialRepaintsEqualAWholeFrame()
    {
        // The window keeps what earlier frames drew outside each repaint:
        // left-over sheen or particle pixels would show against a frame
        // painted whole at the same animation value.
        QFETCH(AppThemeStyle, style);
        QFETCH(int, runMs);
        QFETCH(QPoint, inWindow);
        const bool inside = inWindow.x() >= 0;
        QWidget window;
        auto *view = new AppBackground(inside ? &window : nullptr);
        const std::unique_ptr<AppBackground> alone(inside ? nullptr : view);
        QWidget *shown = inside ? &window : static_cast<QWidget *>(view);
        if (inside) {
            view->move(inWindow);
            window.resize(280 + inWindow.x() + 9, 450 + inWindow.y() + 5);
        }
        view->setStyle(style);
        view->resize(280, 450);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        view->setRunning(true);
        QTest::qWait(runMs);
        animationOf(*view)->pause();
        QTest::qWait(80);
        QCOMPARE(probe::shownApartFromWhole(*shown), 0);
    }
};

VYN_TEST_MAIN(TestBackgroundRepaints)
#include "test_background_repaints.moc"
