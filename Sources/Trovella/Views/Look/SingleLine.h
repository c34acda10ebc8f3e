#pragma once

#include <QChar>
#include <QString>

inline bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Text for a cell drawn on one line: every line break becomes a space, so it
// is measured and elided as the one line it is drawn on.
inline QString singleLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &c : text)
        if (isLineBreak(c))
            c = QLatin1Char(' ');
    return text;
}
