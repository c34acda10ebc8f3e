#include "WrittenHost.h"

QString writtenHost(const QString &text, const QString &parsedHost)
{
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme < 0)
        return parsedHost;
    const qsizetype start = scheme + 3;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
        ++end;
    QString authority = text.mid(start, end - start);
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.mid(at + 1);
    QString candidate = authority;
    // A bracketed IPv6 host contains colons itself, so it is cut at the closing bracket and not at
    // the last colon.
    if (!authority.startsWith(u'[')) {
        if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0)
            candidate = authority.left(colon);
    } else if (const qsizetype close = authority.indexOf(u']'); close >= 0) {
        candidate = authority.mid(1, close - 1);
    }
    return candidate.compare(parsedHost, Qt::CaseInsensitive) == 0 ? candidate : parsedHost;
}
