/*
 * Builds one chip per enumeration value and keeps texts and selection in step with one stored
 * value. A tap travels out through the callback and changes nothing here; the new value comes back
 * through the protected setValue, so a subclass has to pass it on. Language and value changes both
 * end in refresh, which rewrites the title, the subtitle and every chip.
 */
#pragma once

#include "model/enums.h"
#include "model/texts.h"
#include "ui/inline_option_setting.h"
#include "ui/option_chip.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

// A settings row offering one chip per value of E, in the enumeration's
// order, with the current value's chip selected. A tap only reports the
// value; the row changes when the owner sets it.
template <class E>
class ChoiceSetting : public InlineOptionSetting {
public:
    void setLanguage(AppLanguage language)
    {
        if (language == language_) {
            return;
        }
        language_ = language;
        refresh();
    }

    void setOnChanged(std::function<void(E)> onChanged) { onChanged_ = std::move(onChanged); }

    // Relies on chips_ having been filled in enumValues order, so enumIndex must give a value's
    // place in that order.
    OptionChip *chip(E value) const { return chips_.at(enumIndex(value)); }

protected:
    using Label = QString (*)(E, AppLanguage);

    ChoiceSetting(const QString &icon, E initial, RowTexts wording, Label label, QWidget *parent)
        : InlineOptionSetting(parent), value_(initial), wording_(wording), label_(label)
    {
        setIcon(icon);
        QList<QWidget *> options;
        for (E value : enumValues<E>()) {
            auto *option = new OptionChip;
            option->setOnTap([this, value] {
                // Until setOnChanged is called the function is empty, and a tap does nothing.
                if (onChanged_) {
                    onChanged_(value);
                }
            });
            chips_.append(option);
            options.append(option);
        }
        setOptions(options);
        // Runs after the loop because refresh looks up every chip.
        refresh();
    }

    void setValue(E value)
    {
        if (value == value_) {
            return;
        }
        value_ = value;
        refresh();
    }

private:
    void refresh()
    {
        setTitle(wording_.title.in(language_));
        setSubtitle(wording_.subtitle.in(language_));
        for (E value : enumValues<E>()) {
            OptionChip *option = chip(value);
            option->setLabel(label_(value, language_));
            option->setSelected(value == value_);
        }
    }

    AppLanguage language_ = AppLanguage::ar;
    E value_;
    RowTexts wording_;
    Label label_;
    std::function<void(E)> onChanged_;
    QList<OptionChip *> chips_;
};
