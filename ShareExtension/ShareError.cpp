/*
 * Turns raw names and errno values into text for messages.
 */
#include "ShareError.h"

#include <cstring>

QString shownName(const QByteArray &raw)
{
    QString text = QString::fromUtf8(raw);
    // Newlines count as well: a, newline, b becomes 'a?b'.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
