#pragma once

#include "model/enums.h"
#include "model/records.h"

#include <QColor>
#include <QWidget>

#include <optional>

// One probed service of a profile: its icon and name, the region line and the
// mean latency, coloured by how good that latency is.
class TargetCard : public QWidget {
public:
    explicit TargetCard(const ProfileTarget &target, QWidget *parent = nullptr);

    void setTarget(const ProfileTarget &target);
    void setResult(const std::optional<ProfileResult> &result);
    void setLanguage(AppLanguage language);

    const ProfileTarget &target() const { return target_; }
    const std::optional<ProfileResult> &result() const { return result_; }
    AppLanguage language() const { return language_; }

    // Texts as shown (before any cut for width).
    QString regionText() const;
    QString valueText() const;
    QColor latencyColor() const;

    // Grey without a result; cyan below 55 ms, amber below 90 ms, red above.
    static QColor latencyColor(const std::optional<ProfileResult> &result);
    static QString valueText(const std::optional<ProfileResult> &result);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    ProfileTarget target_;
    std::optional<ProfileResult> result_;
    AppLanguage language_ = AppLanguage::ar;
};
