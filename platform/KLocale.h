#pragma once
// The locale settings of the user and of the system, and the one number
// reader that works in the C locale whatever the process's locale is.
#include <string>

namespace kv {

// The user's default locale: the first non-empty of LC_ALL, LC_MESSAGES,
// LANG ("de_DE.UTF-8"); empty when none is set.
std::string UserLocaleName();
// The system default: LANG in /etc/locale.conf or /etc/default/locale;
// empty when neither names one.
std::string SystemLocaleName();

// strtold in the C locale: the decimal point is always ".".
long double StrToLongDoubleC(const char* text, char** end);

} // namespace kv
