#pragma once

#include "model/enums.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>

class AboutAppCard;
class PlainTextLabel;
class LanguageSetting;
class QScrollArea;
class ServerSetting;
class SettingsCloseButton;
class SettingsInfoRow;
class SettingsSwitch;
class ThemeSetting;

// The settings sheet over the home screen: a dimmed backdrop that swallows
// every tap, and a centred panel (at most 420 x 760, 24 from every edge) whose
// content scrolls when it does not fit. It shows the values it is given and
// reports each choice through its callbacks; it never changes a value itself.
// Only the close button (or Escape) asks to close it.
class SettingsOverlay : public QWidget {
public:
    // The five switches, in their order on the sheet.
    enum class Toggle { largeSpeedFile, showProxy, showProvider, qualityHints, deepProbes };

    // Covers `parent` and follows its size.
    explicit SettingsOverlay(QWidget *parent = nullptr);

    void setLargeSpeedFile(bool value);
    void setShowProxy(bool value);
    void setShowProvider(bool value);
    void setQualityHints(bool value);
    void setDeepProbes(bool value);
    void setLanguage(AppLanguage language);
    void setTheme(AppThemeStyle theme);
    void setServer(SpeedServer server);

    void setOnClose(std::function<void()> callback);
    void setOnLargeSpeedFileChanged(std::function<void(bool)> callback);
    void setOnShowProxyChanged(std::function<void(bool)> callback);
    void setOnShowProviderChanged(std::function<void(bool)> callback);
    void setOnQualityHintsChanged(std::function<void(bool)> callback);
    void setOnDeepProbesChanged(std::function<void(bool)> callback);
    void setOnLanguageChanged(std::function<void(AppLanguage)> callback);
    void setOnThemeChanged(std::function<void(AppThemeStyle)> callback);
    void setOnServerChanged(std::function<void(SpeedServer)> callback);

    QWidget *panel() const { return panel_; }
    QScrollArea *scrollArea() const { return scroll_; }
    QWidget *header() const { return header_; }
    PlainTextLabel *titleLabel() const { return title_; }
    SettingsCloseButton *closeButton() const { return close_; }
    LanguageSetting *languageSetting() const { return languageRow_; }
    ServerSetting *serverSetting() const { return serverRow_; }
    ThemeSetting *themeSetting() const { return themeRow_; }
    SettingsSwitch *settingsSwitch(Toggle toggle) const { return switches_.at(std::size_t(toggle)); }
    SettingsInfoRow *noteRow() const { return note_; }
    AboutAppCard *aboutCard() const { return about_; }
    // Every control that takes keyboard focus, in Tab order.
    const QList<QWidget *> &focusOrder() const { return focusOrder_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class Panel;

    void refreshTexts();
    void layoutPanel();

    AppLanguage language_ = AppLanguage::ar;
    std::function<void()> onClose_;
    std::array<std::function<void(bool)>, 5> onToggle_;

    QWidget *panel_;
    QScrollArea *scroll_;
    QWidget *content_;
    QWidget *header_;
    PlainTextLabel *title_;
    SettingsCloseButton *close_;
    LanguageSetting *languageRow_;
    ServerSetting *serverRow_;
    ThemeSetting *themeRow_;
    std::array<SettingsSwitch *, 5> switches_{};
    SettingsInfoRow *note_;
    AboutAppCard *about_;
    QList<QWidget *> focusOrder_;
};
