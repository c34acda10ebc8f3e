#pragma once

#include "LineBreak.h"

#include <QString>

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
