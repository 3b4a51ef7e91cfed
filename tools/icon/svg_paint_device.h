#pragma once

#include <QPaintDevice>
#include <QSize>
#include <QString>

#include <memory>

class SvgPaintEngine;

// A paint device that keeps what is painted on it as an SVG document, every
// fill and every stroke as a filled outline in device coordinates. Unlike
// QSvgGenerator it keeps a conical (sweep) gradient, which SVG has no element
// for, as narrow wedges of its colours inside the shape; the brand mark's dial
// is stroked with one. Whatever it cannot keep as vectors (images, patterns,
// text it could not turn into outlines, blend modes) leaves error() set
// rather than a document that looks different.
class SvgPaintDevice : public QPaintDevice {
public:
    explicit SvgPaintDevice(QSize size);
    ~SvgPaintDevice() override;

    QPaintEngine *paintEngine() const override;

    QString document() const;
    // Empty when everything painted so far could be written.
    QString error() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize size_;
    std::unique_ptr<SvgPaintEngine> engine_;
};
