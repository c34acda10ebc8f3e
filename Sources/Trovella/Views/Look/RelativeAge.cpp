/*
 * Turns an age in seconds into a phrase by picking the largest unit that fits and rounding down.
 */
#include "RelativeAge.h"

#include <algorithm>
#include <cmath>

namespace {

// A null lastOne means the unit has no named form, so one reads "1 minute ago".
QString counted(qint64 n, const char *unit, const char *lastOne)
{
    if (n == 1 && lastOne)
        return QString::fromLatin1(lastOne);
    return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? "" : "s");
}

} // namespace

QString relativeAge(double seconds)
{
    const auto whole = [](double v) { return qint64(std::floor(v)); };
    if (seconds < 3600)
        return counted(whole(seconds / 60), "minute", nullptr);
    if (seconds < 86400)
        return counted(whole(seconds / 3600), "hour", nullptr);
    const qint64 days = whole(seconds / 86400);
    if (days < 7)
        return counted(days, "day", "yesterday");
    // 13 days gives 1 and reads "last week"; 29 days reads "4 weeks ago".
    if (days < 30)
        return counted(days / 7, "week", "last week");
    // Thirty-day months would reach twelve before the year is full.
    if (days < 365)
        return counted(std::clamp<qint64>(days / 30, 1, 11), "month", "last month");
    return counted(days / 365, "year", "last year");
}
