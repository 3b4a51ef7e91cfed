#pragma once

#include <QColor>
#include <QImage>

// Blurred shadows of text, rendered once per text and kept as images.

// The Gaussian deviation of a shadow's blur radius (the usual
// radius x 0.57735 + 0.5 convention of 2D canvases).
double shadowSigma(double blurRadius);

// Room to leave around a shape so its blurred shadow is not cut off.
int shadowMargin(double sigma);

// `colour` laid over the coverage of `source` (its alpha) blurred with a
// Gaussian of deviation `sigma`, in the source's pixels. Same size and pixel
// ratio as the source.
QImage softShadow(const QImage &source, double sigma, const QColor &colour);
