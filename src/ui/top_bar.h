#pragma once

#include "model/enums.h"

#include <QWidget>

#include <functional>

class QToolButton;
class VynProductLockup;

// The row at the top of the screen: the settings button at the language's
// start, the product lockup in the middle.
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(QWidget *parent = nullptr);

    void setLanguage(AppLanguage language);
    void setOnOpenSettings(std::function<void()> onOpenSettings);

    QToolButton *settingsButton() const { return settingsButton_; }
    VynProductLockup *lockup() const { return lockup_; }

private:
    AppLanguage language_ = AppLanguage::ar;
    QToolButton *settingsButton_ = nullptr;
    VynProductLockup *lockup_ = nullptr;
    std::function<void()> onOpenSettings_;
};
