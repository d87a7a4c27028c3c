// The regional settings of the system, taken from Qt's locale into the table store's plain
// settings struct (which knows nothing of Qt).
#pragma once

#include <QLocale>

#include "dataset/regional.h"

namespace kova::platform {

// The settings `locale` gives: currency symbol, its placement for positive and negative amounts
// and its number of decimals, thousands and decimal separators, the short date format with its
// day and month names.
kova::RegionalSettings RegionalSettingsOf(const QLocale& locale);

// Puts the settings of the default locale (the system's, unless QLocale::setDefault chose another)
// in force for the whole program; start-up calls it once.
void LoadSystemRegionalSettings();
// The locale whose settings stand for `locale`: itself, or United States English for the C locale.
QLocale SystemLocaleForSettings(const QLocale& locale);

}  // namespace kova::platform
