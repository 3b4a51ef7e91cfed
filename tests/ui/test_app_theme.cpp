#include "paint/app_fonts.h"
#include "ui/speed_test_app.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>
#include <QToolTip>

namespace {
// The label Qt shows a tooltip in (a private class, found by its name).
QWidget *shownTooltip()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}
} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tooltipsUseTheAppFont()
    {
        // A desktop's platform theme gives tooltips a font of its own before
        // the app is themed; the app's text must win over it.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9), "QTipLabel");
        SpeedTestApp::applyTheme(*qApp);
        QWidget owner;
        owner.resize(200, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QToolTip::showText(owner.mapToGlobal(QPoint(20, 20)), QStringLiteral("الإعدادات"), &owner);
        QTRY_VERIFY(shownTooltip() != nullptr);
        QWidget *tip = shownTooltip();
        QCOMPARE(QFontInfo(tip->font()).family(), appFontFamily);
        QToolTip::hideText();
    }
};

VYN_TEST_MAIN(TestAppTheme)
#include "test_app_theme.moc"
