// Dates as the programs show them to the user.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace platform {

// The medium date style of the locale ("Jan 31, 2024" in American English, "31. Jan. 2024" in
// German). Qt offers only the long and the short style: the medium one is the long one
// without the weekday and with the short month name.
QString mediumDate(const QDate& day, const QLocale& locale = QLocale());

}  // namespace platform
