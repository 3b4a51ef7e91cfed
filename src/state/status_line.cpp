/*
 * Builds the status lines that carry data and turns a line into text on request. Each factory
 * fills in just the fields its kind needs, and in() later picks the wording by kind and reads
 * those same fields, so a factory and its case have to change together.
 */
#include "state/status_line.h"

#include "model/texts.h"
#include "profiles/mode_catalogue.h"

StatusLine StatusLine::modeIdle(TestMode mode)
{
    StatusLine line(Kind::modeIdle);
    line.mode_ = mode;
    return line;
}

StatusLine StatusLine::bestRoute(const QString &name, const QString &ms)
{
    StatusLine line(Kind::bestRoute);
    // Both texts are kept as given; runProfileTest passes "--" for each when no target came out
    // best.
    line.name_ = name;
    line.ms_ = ms;
    return line;
}

StatusLine StatusLine::unableToTest(TestMode mode)
{
    StatusLine line(Kind::unableToTest);
    line.mode_ = mode;
    return line;
}

QString StatusLine::in(AppLanguage language) const
{
    switch (kind_) {
    case Kind::none:
        return QString();
    case Kind::modeIdle:
        // mode_ starts as speed, so a modeIdle line made with the plain constructor is empty too.
        if (mode_ == TestMode::speed)
            return QString();
        return language == AppLanguage::ar ? modeInfo(mode_).arabicStatus()
                                           : texts::testingRoutes(modeLabel(mode_, language));
    case Kind::testStopped:
        return texts::testStopped.in(language);
    case Kind::measuringDownload:
        return texts::measuringDownload.in(language);
    case Kind::measuringUpload:
        return texts::measuringUpload.in(language);
    case Kind::unableToMeasure:
        return texts::unableToMeasure.in(language);
    case Kind::measured:
        return texts::measured.in(language);
    case Kind::measuredWithoutUpload:
        return texts::measuredWithoutUpload.in(language);
    case Kind::bestRoute:
        return texts::bestRoute(language, name_, ms_);
    case Kind::unableToTest:
        return texts::unableToTest(language, modeLabel(mode_, language));
    }
    // With no default label above, a compiler that checks enum switches can report a Kind that
    // lacks a case.
    return QString();
}
