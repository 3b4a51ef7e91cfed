#pragma once

#include "ui/option_chip.h"

// The fixed 38 x 32 chip of the language row ("AR", "EN").
class LanguageChip : public OptionChip {
public:
    explicit LanguageChip(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {38, 32}; }
};
