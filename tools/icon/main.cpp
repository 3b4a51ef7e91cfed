// Writes the application icon into a hicolor tree at build time:
//     vyn_icon ICON_NAME OUT_DIR
// gives OUT_DIR/hicolor/<n>x<n>/apps/ICON_NAME.png for every size the
// package ships and OUT_DIR/hicolor/scalable/apps/ICON_NAME.svg. Each PNG is
// painted at its own size rather than scaled from a larger one, so its
// strokes fall on its own pixel grid.
#include "app_icon.h"
#include "svg_paint_device.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {
constexpr int pngSizes[] = {48, 64, 128, 256};
constexpr int svgSide = 256;

bool fail(const QString &message)
{
    std::fprintf(stderr, "vyn_icon: %s\n", qPrintable(message));
    return false;
}

bool writePng(const QDir &root, const QString &name, int side)
{
    const QString dir = QStringLiteral("%1x%1/apps").arg(side);
    if (!root.mkpath(dir)) {
        return fail(QStringLiteral("cannot create %1").arg(root.filePath(dir)));
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintAppIcon(painter, side);
    }
    const QString path = root.filePath(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image.save(path, "PNG") || fail(QStringLiteral("cannot write %1").arg(path));
}

bool writeSvg(const QDir &root, const QString &name)
{
    if (!root.mkpath(QStringLiteral("scalable/apps"))) {
        return fail(QStringLiteral("cannot create %1").arg(root.filePath(QStringLiteral("scalable/apps"))));
    }
    SvgPaintDevice svg(QSize(svgSide, svgSide));
    {
        QPainter painter(&svg);
        paintAppIcon(painter, svgSide);
    }
    if (!svg.error().isEmpty()) {
        return fail(svg.error());
    }
    const QString path = root.filePath(QStringLiteral("scalable/apps/") + name + QStringLiteral(".svg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(svg.document().toUtf8()) < 0 ||
        !file.flush()) {
        return fail(QStringLiteral("cannot write %1").arg(path));
    }
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: vyn_icon ICON_NAME OUT_DIR\n", stderr);
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    const QDir root(QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("hicolor")));
    bool ok = true;
    for (const int side : pngSizes) {
        ok = writePng(root, name, side) && ok;
    }
    ok = writeSvg(root, name) && ok;
    return ok ? 0 : 1;
}
