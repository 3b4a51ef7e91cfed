#include "ui/layer_cache_effect.h"
#include "support/test_registry.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Stands in for the animated background: a full-size layer under the region
// whose every update repaints whatever lies over it.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;
    int step = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(10, 20 + step % 40, 60));
    }
};

// A view that changes what it draws through a setter, as the home screen's views do.
class Swatch : public QWidget {
public:
    explicit Swatch(QWidget *parent) : QWidget(parent) { setFixedSize(40, 20); }
    void setColour(const QColor &colour)
    {
        colour_ = colour;
        update();
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter p(this);
        p.fillRect(rect(), colour_);
    }

private:
    QColor colour_ = Qt::red;
};

// A window with the backdrop and a see-through region over it holding a
// label, a nested swatch and a button: with or without the cache.
struct Window {
    explicit Window(bool cached)
    {
        root.resize(240, 200);
        backdrop = new Backdrop(&root);
        backdrop->setGeometry(root.rect());
        region = new QWidget(&root);
        region->setGeometry(20, 30, 200, 140);
        auto *layout = new QVBoxLayout(region);
        label = new QLabel("first", region);
        layout->addWidget(label);
        auto *inner = new QWidget(region);
        auto *innerLayout = new QVBoxLayout(inner);
        swatch = new Swatch(inner);
        innerLayout->addWidget(swatch);
        layout->addWidget(inner);
        button = new QPushButton("press", region);
        layout->addWidget(button);
        if (cached) {
            effect = new LayerCacheEffect(region);
            region->setGraphicsEffect(effect);
        }
        root.show();
    }

    QImage shot() { return root.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QWidget root;
    Backdrop *backdrop = nullptr;
    QWidget *region = nullptr;
    QLabel *label = nullptr;
    Swatch *swatch = nullptr;
    QPushButton *button = nullptr;
    LayerCacheEffect *effect = nullptr;
};

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

} // namespace

class TestLayerCacheEffect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void backdropFramesReuseThePicture()
    {
        Window window(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        settle();
        // The window's activation after it shows still changes the button.
        window.backdrop->update();
        settle();
        const int renders = window.effect->renders();
        const int paints = window.swatch->paints;
        for (int i = 0; i < 20; ++i) {
            ++window.backdrop->step;
            window.backdrop->update();
            settle();
        }
        QCOMPARE(window.effect->renders(), renders);
        QCOMPARE(window.swatch->paints, paints);
    }

    // Every change inside the region shows on screen exactly as it would
    // without the cache.
    void changesInsideTheRegionShow_data()
    {
        QTest::addColumn<std::function<void(Window &)>>("change");
        QTest::newRow("label text") << std::function<void(Window &)>([](Window &w) { w.label->setText("second"); });
        QTest::newRow("nested view's setter")
            << std::function<void(Window &)>([](Window &w) { w.swatch->setColour(Qt::green); });
        QTest::newRow("button disabled")
            << std::function<void(Window &)>([](Window &w) { w.button->setEnabled(false); });
        QTest::newRow("child hidden") << std::function<void(Window &)>([](Window &w) { w.label->hide(); });
        QTest::newRow("region moved")
            << std::function<void(Window &)>([](Window &w) { w.region->move(10, 50); });
        QTest::newRow("region resized")
            << std::function<void(Window &)>([](Window &w) { w.region->resize(150, 100); });
        QTest::newRow("font changed") << std::function<void(Window &)>([](Window &w) {
            QFont font = w.region->font();
            font.setPointSize(font.pointSize() + 6);
            w.region->setFont(font);
        });
    }

    void changesInsideTheRegionShow()
    {
        QFETCH(std::function<void(Window &)>, change);
        Window cached(true);
        Window plain(false);
        QVERIFY(QTest::qWaitForWindowExposed(&cached.root));
        QVERIFY(QTest::qWaitForWindowExposed(&plain.root));
        settle();
        const QImage before = cached.shot();
        QCOMPARE(before, plain.shot());

        // A backdrop frame first, so the picture is one the cache keeps.
        ++cached.backdrop->step;
        cached.backdrop->update();
        ++plain.backdrop->step;
        plain.backdrop->update();
        settle();

        change(cached);
        change(plain);
        settle();
        const QImage after = cached.shot();
        QVERIFY(after != before);
        QCOMPARE(after, plain.shot());
    }
};

VYN_TEST_MAIN(TestLayerCacheEffect)
#include "test_layer_cache_effect.moc"
