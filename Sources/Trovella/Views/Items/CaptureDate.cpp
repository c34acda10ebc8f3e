/*
 * Turns a capture time in seconds since the epoch into display text, in local time, by editing the
 * locale's own long date pattern instead of fixing one layout.
 */
#include "CaptureDate.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

QLocale displayLocale()
{
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// The long date pattern without the weekday and with abbreviated month names.
QString abbreviatedDatePattern(const QLocale &locale)
{
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // Takes the separators beside the weekday along, on either side: "dddd, MMMM d, yyyy" loses
    // "dddd, " and then becomes "MMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("d{4}[,\\s]*|[,\\s]*d{4}"));
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return pattern.trimmed();
}

} // namespace

QString captureDate(double createdAt, bool withTime)
{
    const QLocale locale = displayLocale();
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(createdAt * 1000.0));
    const QString date = locale.toString(moment.date(), abbreviatedDatePattern(locale));
    if (!withTime)
        return date;
    return date + QStringLiteral(", ") + locale.toString(moment.time(), QLocale::ShortFormat);
}
