#pragma once
// Puts the process under a German locale, whose decimal separator is a comma,
// both for Qt (QLocale default) and for the C library (setlocale), so tests can
// show that numbers are written and read with a point whatever the locale.

#include <QString>

// Returns true when the C library's decimal separator is now a comma; the Qt
// default locale is German in any case. When the system has no German locale
// installed, one is compiled with localedef into a temporary folder.
bool useCommaDecimalLocale(QString* why = nullptr);
