/*
 * Fixes the chip's size so that no layout stretches it.
 */
#include "ui/language_chip.h"

LanguageChip::LanguageChip(QWidget *parent) : OptionChip(parent)
{
    setFixedSize(38, 32);
}
