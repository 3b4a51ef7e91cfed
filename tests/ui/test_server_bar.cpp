/*
 * Drives a footer bar that turns a network identity, a loading flag, a mode, a server and a
 * language into short texts and colours. Every test gets a fresh bar from init(), feeds it through
 * setters and reads the child labels back; cleanup() destroys it again. Texts can be read without
 * showing the bar, but checks of visibility, widths or line breaks call show() first. Expected
 * texts are written out in full, so a change of wording has to be made here as well.
 */
#include "model/records.h"
#include "support/support.h"
#include "support/test_registry.h"
#include "ui/footer_network_text.h"
#include "ui/footer_status_dot.h"
#include "ui/plain_text_label.h"
#include "ui/server_bar.h"
#include "ui/server_label.h"

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>

namespace {
// Expected colours as 0xAARRGGBB, all fully opaque. fromRgba() takes the top byte as alpha, which
// the plain QColor constructor would ignore.
const QColor amber = QColor::fromRgba(0xFFFFC14A);
const QColor cyan = QColor::fromRgba(0xFF2BE2EC);
const QColor red = QColor::fromRgba(0xFFFF615A);
const QColor grey = QColor::fromRgba(0xFF8D92AE);

// Horizontal extent of the pixels a widget paints over a transparent image.
int inkWidth(QWidget *widget)
{
    // A new QImage holds undefined pixels, so it must be filled before drawing or leftover data
    // could count as ink.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out the window background, which would otherwise fill the
    // image and make every widget as wide as itself.
    widget->render(&image, {}, {}, QWidget::DrawChildren);
    // Both limits start outside the image on the wrong sides, so the first inked pixel sets both,
    // and an image without ink keeps right < left.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha runs to 255; the threshold of 40 skips the faint edge pixels of smoothed text.
            if (qAlpha(image.pixel(x, y)) > 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // Both ends are inked pixels, hence the + 1: from 3 to 9 is 7 wide.
    return right < left ? 0 : right - left + 1;
}
} // namespace

// Holds the one bar that the helpers and tests work on. It exists only between init() and
// cleanup(), so pointers to its labels must not outlive a test.
class TestServerBar : public QObject {
    Q_OBJECT

    std::unique_ptr<ServerBar> bar;

    // Gives the bar the asked width and its own preferred height, then waits for the window. The
    // QVERIFY returns from this helper only: a failure is recorded, but the calling test runs on.
    void show(int width = 420)
    {
        bar->resize(width, bar->sizeHint().height());
        bar->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar.get()));
    }
    QString ipText() const { return bar->networkText()->ipLine()->text(); }

private Q_SLOTS:
    void initTestCase() { ensureAppFonts(); }
    // Qt Test calls this before each test function and each data row, so no row sees the identity
    // or language set by another.
    void init() { bar = std::make_unique<ServerBar>(); }
    void cleanup() { bar.reset(); }

    // The values in each row must follow the column order, since QFETCH reads them back by name
    // and type. Between them the rows show that the loading flag decides dot and status first, and
    // the identity only after that.
    void shownCombinations_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<NetworkIdentity>("identity");
        QTest::addColumn<QColor>("dot");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QColor>("proxyColor");
        QTest::addColumn<QString>("provider");

        // The same identity as in the next row. Only the loading flag turns "Offline" and "IP
        // unavailable" into "Checking" and "Fetching IP...".
        QTest::newRow("start-up") << true << offlineIdentity << amber << "Checking"
                                  << "Fetching IP..." << "Country: Unknown" << "Proxy: Unknown" << grey << "ISP";
        QTest::newRow("lookup failed") << false << offlineIdentity << red << "Offline"
                                       << "IP unavailable" << "Country: Unknown" << "Proxy: Unknown" << grey
                                       << "ISP";
        // Without a provider name the label falls back to the AS number, and without that, as in
        // the next row, to plain "ISP".
        QTest::newRow("online, no IP, headers")
            << false << NetworkIdentity(true, std::nullopt, std::nullopt, QString("DE"), QString("3320")) << cyan
            << "Online" << "IP unavailable" << "Country: DE" << "Proxy: Unknown" << grey << "ASN 3320";
        // The proxy answer has three states: when it is not given the line reads "Unknown" in
        // grey, which is not the same as "No" in cyan.
        QTest::newRow("online, no IP, nothing")
            << false << NetworkIdentity(true) << cyan << "Online" << "IP unavailable" << "Country: Unknown"
            << "Proxy: Unknown" << grey << "ISP";
        // The blanks around country and provider are cut off for display: " DE " becomes "DE". The
        // city is given but appears in none of the expected texts.
        QTest::newRow("online, everything, proxy")
            << false
            << NetworkIdentity(true, QString("203.0.113.7"), QString("Berlin"), QString(" DE "), QString("3320"),
                               QString(" Deutsche Telekom AG "), true)
            << cyan << "Online" << "203.0.113.7" << "Country: DE" << "Proxy: Yes" << amber << "Deutsche Telekom AG";
        QTest::newRow("online, everything, no proxy")
            << false
            << NetworkIdentity(true, QString("2001:db8::1"), {}, QString("SA"), QString("25019"), QString("STC"),
                               false)
            << cyan << "Online" << "2001:db8::1" << "Country: SA" << "Proxy: No" << cyan << "STC";
        // While checking again, an address already known stays on screen; only the dot and the
        // status line change.
        QTest::newRow("checking keeps the last identity")
            << true << NetworkIdentity(true, QString("198.51.100.2"), {}, QString("FR"), {}, QString("Orange"), false)
            << amber << "Checking" << "198.51.100.2" << "Country: FR" << "Proxy: No" << cyan << "Orange";
        QTest::newRow("empty IP is an empty line")
            << false << NetworkIdentity(true, QString("")) << cyan << "Online" << "" << "Country: Unknown"
            << "Proxy: Unknown" << grey << "ISP";
        // A country made of blanks counts as no country.
        QTest::newRow("blank country") << false << NetworkIdentity(true, QString("192.0.2.1"), {}, QString("   "))
                                       << cyan << "Online" << "192.0.2.1" << "Country: Unknown" << "Proxy: Unknown"
                                       << grey << "ISP";
        // The provider is blank after trimming, so the AS number takes over. That one is not
        // trimmed: " 13335" keeps its blank and gives two spaces after "ASN".
        QTest::newRow("blank provider falls back to the AS number as held")
            << false
            << NetworkIdentity(true, QString("192.0.2.1"), {}, QString("US"), QString(" 13335"), QString("  "))
            << cyan << "Online" << "192.0.2.1" << "Country: US" << "Proxy: Unknown" << grey << "ASN  13335";
    }
    void shownCombinations()
    {
        QFETCH(bool, loading);
        QFETCH(NetworkIdentity, identity);
        QFETCH(QColor, dot);
        QFETCH(QString, status);
        QFETCH(QString, ip);
        QFETCH(QString, country);
        QFETCH(QString, proxy);
        QFETCH(QColor, proxyColor);
        QFETCH(QString, provider);

        // Set before the checks because the expected texts in the rows are English.
        bar->setLanguage(AppLanguage::en);
        bar->setIdentity(identity);
        bar->setIdentityLoading(loading);
        show();

        FooterNetworkText *text = bar->networkText();
        QCOMPARE(bar->statusDot()->color(), dot);
        QCOMPARE(text->statusLine()->text(), status);
        QCOMPARE(ipText(), ip);
        QCOMPARE(text->countryLine()->text(), country);
        QCOMPARE(text->proxyLine()->text(), proxy);
        QCOMPARE(text->proxyLine()->color(), proxyColor);
        QVERIFY(text->proxyLine()->isVisible());
        QCOMPARE(bar->providerLabel()->text(), provider);
        QVERIFY(bar->providerLabel()->isVisible());

        // The dot is painted in its colour.
        const QImage image = bar->statusDot()->grab().toImage();
        // grab() may return more pixels than the widget has units on a scaled screen; halving the
        // image's own size finds the centre at any scale. rgb() leaves alpha out of the
        // comparison.
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), dot.rgb());
    }

    // Goes through the states on one bar without showing it, so each text has to change as its
    // setter is called. The label pointers are fetched once and must stay valid across language
    // changes.
    void arabicTexts()
    {
        bar->setLanguage(AppLanguage::ar);
        bar->setIdentityLoading(true);
        FooterNetworkText *text = bar->networkText();
        QCOMPARE(text->statusLine()->text(), QString::fromUtf8("جاري الفحص"));
        QCOMPARE(ipText(), QString::fromUtf8("جلب عنوان IP..."));
        QCOMPARE(text->countryLine()->text(), QString::fromUtf8("البلد: غير معروف"));
        QCOMPARE(text->proxyLine()->text(), QString::fromUtf8("البروكسي: غير معروف"));
        QCOMPARE(bar->providerLabel()->text(), QString::fromUtf8("مزود الخدمة"));
        QCOMPARE(bar->brandLabel()->text(), QString::fromUtf8("مختبر VYN"));
        QCOMPARE(text->statusLine()->textDirection(), Qt::RightToLeft);
        // The IP line runs left to right even when it holds an Arabic message, unlike the status
        // line above.
        QCOMPARE(text->ipLine()->textDirection(), Qt::LeftToRight);

        // No identity has been set yet, so ending the check reveals the one the bar starts with:
        // offline and without an address.
        bar->setIdentityLoading(false);
        QCOMPARE(text->statusLine()->text(), QString::fromUtf8("غير متصل"));
        QCOMPARE(ipText(), QString::fromUtf8("عنوان IP غير متاح"));
        bar->setIdentity(NetworkIdentity(true, QString("192.0.2.1"), {}, QString("EG"), {}, {}, true));
        QCOMPARE(text->statusLine()->text(), QString::fromUtf8("متصل"));
        QCOMPARE(text->countryLine()->text(), QString::fromUtf8("البلد: EG"));
        QCOMPARE(text->proxyLine()->text(), QString::fromUtf8("البروكسي: نعم"));
        bar->setIdentity(NetworkIdentity(true, QString("192.0.2.1"), {}, QString("EG"), {}, {}, false));
        QCOMPARE(text->proxyLine()->text(), QString::fromUtf8("البروكسي: لا"));

        // Switching the language must rebuild the texts from the identity held, so the status
        // stays online and only its wording and direction change.
        bar->setLanguage(AppLanguage::en);
        QCOMPARE(text->statusLine()->text(), QString("Online"));
        QCOMPARE(text->statusLine()->textDirection(), Qt::LeftToRight);
        QCOMPARE(bar->brandLabel()->text(), QString("VYN NetLab"));
    }

    void informationLine_data()
    {
        QTest::addColumn<TestMode>("mode");
        QTest::addColumn<SpeedServer>("server");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        // In Arabic each part after the mode name sits between invisible Unicode isolates: U+2068
        // takes the direction from the text itself, U+2066 forces left to right, and U+2069 closes
        // either. Without them the Latin words and bullets could change places in a right-to-left
        // line. The English line has none.
        QTest::newRow("gaming vyn ar") << TestMode::gaming << SpeedServer::vyn << AppLanguage::ar
                                       << QString::fromUtf8("الألعاب • \u2068VYN Edge\u2069 • \u2068DNS/Jitter\u2069 • "
                                                            "\u2066v0.1\u2069")
                                       << Qt::RightToLeft;
        QTest::newRow("gaming vyn en") << TestMode::gaming << SpeedServer::vyn << AppLanguage::en
                                       << "Gaming • VYN Edge • DNS/Jitter • v0.1" << Qt::LeftToRight;
        // The server name is isolated even when it is Arabic. The mode name comes from the
        // catalogue here, so this row checks how the line is put together and not the wording of
        // that name.
        QTest::newRow("speed auto ar") << TestMode::speed << SpeedServer::automatic << AppLanguage::ar
                                       << modeLabelFor(TestMode::speed, AppLanguage::ar) +
                                              QString::fromUtf8(" • \u2068تلقائي\u2069 • \u2068DNS/Jitter\u2069 • "
                                                                "\u2066v0.1\u2069")
                                       << Qt::RightToLeft;
        QTest::newRow("network google en") << TestMode::network << SpeedServer::google << AppLanguage::en
                                           << "Network • Google Edge • DNS/Jitter • v0.1" << Qt::LeftToRight;
    }
    void informationLine()
    {
        QFETCH(TestMode, mode);
        QFETCH(SpeedServer, server);
        QFETCH(AppLanguage, language);
        QFETCH(QString, expected);
        QFETCH(Qt::LayoutDirection, direction);
        bar->setMode(mode);
        bar->setServer(server);
        // Language is set last, so the line must be built from the mode and server stored earlier,
        // not only when those two change.
        bar->setLanguage(language);
        QCOMPARE(bar->infoLabel()->text(), expected);
        QCOMPARE(bar->infoLabel()->textDirection(), direction);
    }

    void serverLabels()
    {
        QCOMPARE(serverLabel(SpeedServer::automatic, AppLanguage::en), QString("Auto"));
        QCOMPARE(serverLabel(SpeedServer::automatic, AppLanguage::ar), QString::fromUtf8("تلقائي"));
        // These three names are the same in each language; only the automatic choice is
        // translated.
        for (AppLanguage language : enumValues<AppLanguage>()) {
            QCOMPARE(serverLabel(SpeedServer::cloudflare, language), QString("Cloudflare"));
            QCOMPARE(serverLabel(SpeedServer::vyn, language), QString("VYN Edge"));
            QCOMPARE(serverLabel(SpeedServer::google, language), QString("Google Edge"));
        }
    }

    void showProxyRemovesTheFourthLine()
    {
        bar->setIdentity(NetworkIdentity(true, QString("192.0.2.1"), {}, QString("US"), {}, {}, true));
        // isVisible() is true only when the parents are shown too, so the bar has to be on screen
        // before the proxy line can be tested. The line is on by default.
        show();
        PlainTextLabel *proxy = bar->networkText()->proxyLine();
        QVERIFY(proxy->isVisible());
        bar->setShowProxy(false);
        QVERIFY(!proxy->isVisible());
        bar->setShowProxy(true);
        QVERIFY(proxy->isVisible());
    }

    void showProviderGivesTheNetworkTextTheWholeWidth()
    {
        bar->setIdentity(NetworkIdentity(true, QString("192.0.2.1"), {}, QString("US"), {}, QString("Example ISP")));
        // Wide enough to split between both texts; the ratio below depends on the widths the
        // layout really hands out.
        show(460);
        FooterNetworkText *network = bar->networkText();
        PlainTextLabel *provider = bar->providerLabel();
        QVERIFY(provider->isVisible());
        // Network text and provider share the free width 6 : 5.
        const double ratio = double(network->width()) / double(provider->width());
        // 6 / 5 is 1.2. The tolerance of 0.05 takes up the rounding to whole pixels.
        QVERIFY2(std::abs(ratio - 1.2) < 0.05, qPrintable(QString::number(ratio)));
        QVERIFY(provider->geometry().left() > network->geometry().right());

        // Must be read before the provider is hidden, as the network text grows afterwards.
        const int shared = network->width();
        bar->setShowProvider(false);
        // The layout may run later from the event loop, so the check is repeated until it holds. A
        // hidden widget keeps its last width, so the sum is what both had together; the network
        // text must pass it because it also gains the gap between them.
        QTRY_VERIFY(network->width() > shared + provider->width());
        QVERIFY(!provider->isVisible());
    }

    void networkTextsAreShownLiterally()
    {
        bar->setLanguage(AppLanguage::en);
        bar->setIdentity(NetworkIdentity(true, QString("192.0.2.1"), {}, QString("US"), QString("13335"),
                                         QString("<b>x</b>"), false));
        show();
        PlainTextLabel *provider = bar->providerLabel();
        QCOMPARE(provider->text(), QString("<b>x</b>"));
        QCOMPARE(ipText(), QString("192.0.2.1"));
        QCOMPARE(bar->networkText()->countryLine()->text(), QString("Country: US"));

        // Painted as written: the tags take room on screen, as they would not
        // if the text were read as markup.
        PlainTextLabel literal;
        // The same font as in the bar, so that the width of a single "x" measured here can be
        // compared with the provider label below.
        literal.setFont(provider->font());
        literal.resize(300, 40);
        literal.setText(QStringLiteral("x"));
        const int single = inkWidth(&literal);
        literal.setText(QStringLiteral("<b>x</b>"));
        const int tagged = inkWidth(&literal);
        // Read as markup, the text would paint a lone bold "x", about as wide as the plain one.
        // Written out it has eight characters, so four times the width separates the two cases
        // clearly.
        QVERIFY2(tagged > 4 * single, qPrintable(QString("%1 vs %2").arg(tagged).arg(single)));
        // The same check on the real label in the bar, which might be set up differently from the
        // label made above.
        QVERIFY(inkWidth(provider) > 4 * single);
    }

    void longProviderIsCutOnTwoLines()
    {
        bar->setIdentity(NetworkIdentity(
            true, QString("192.0.2.1"), {}, QString("US"), {},
            QString("A very long provider name that certainly does not fit in the space of the server bar at all")));
        // A narrow bar, so that the long name needs more than the two lines it is allowed.
        show(360);
        const QStringList lines = bar->providerLabel()->displayedLines();
        QCOMPARE(lines.size(), 2);
        // U+2026 is the single ellipsis character, not three dots.
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
    }

    void linesAreNamedForAccessibility()
    {
        bar->setLanguage(AppLanguage::ar);
        bar->setMode(TestMode::gaming);
        bar->setIdentity(NetworkIdentity(true, QString("192.0.2.1"), {}, QString("US"), {}, {}));
        show();
        // Asks for the accessible node anew on each call. A widget without one gives an empty
        // name, so the comparison fails instead of the test crashing.
        const auto nameOf = [](QWidget *widget) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
            return node ? node->text(QAccessible::Name) : QString();
        };
        QCOMPARE(nameOf(bar->providerLabel()), QString::fromUtf8("مزود الخدمة"));

        // Each change of text renames the line: no stale name after a switch.
        bar->setLanguage(AppLanguage::en);
        QCOMPARE(nameOf(bar->providerLabel()), QString("ISP"));
        bar->setIdentity(NetworkIdentity(true, QString("192.0.2.1"), {}, QString("US"), {}, QString("Example ISP")));
        QCOMPARE(nameOf(bar->providerLabel()), QString("Example ISP"));
        // Looked up by object name, so renaming that object breaks this test even if infoLabel()
        // still works.
        auto *info = bar->findChild<PlainTextLabel *>(QStringLiteral("footerInfo"));
        QVERIFY(info);
        // The server was never set, so the line shows the default choice, "Auto".
        QCOMPARE(nameOf(info), QString::fromUtf8("Gaming • Auto • DNS/Jitter • v0.1"));
    }

private:
    // Only declared here: the body follows the class, after the include of the catalogue header it
    // needs.
    static QString modeLabelFor(TestMode mode, AppLanguage language);
};

#include "profiles/mode_catalogue.h"
QString TestServerBar::modeLabelFor(TestMode mode, AppLanguage language)
{
    return modeLabel(mode, language);
}

VYN_TEST_MAIN(TestServerBar)
#include "test_server_bar.moc"
