#include "ItemDisplay.h"

#include "RelativeAge.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace {

// The host as it stands in the text: QUrl lowercases it.
QString rawHost(const QString &text, const QString &parsedHost)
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
    if (!authority.startsWith(u'[')) {
        if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0)
            candidate = authority.left(colon);
    } else if (const qsizetype close = authority.indexOf(u']'); close >= 0) {
        candidate = authority.mid(1, close - 1);
    }
    return candidate.compare(parsedHost, Qt::CaseInsensitive) == 0 ? candidate : parsedHost;
}

} // namespace

TrovellaIcon ItemDisplay::icon(const Item &item)
{
    switch (item.kind) {
    case ItemKind::image:
        return item.method == CaptureMethod::snip ? TrovellaIcon::cornersOut : TrovellaIcon::image;
    case ItemKind::text:
        return TrovellaIcon::textAlignLeft;
    case ItemKind::link:
        return TrovellaIcon::link;
    }
    return TrovellaIcon::textAlignLeft;
}

QString ItemDisplay::host(const Item &item)
{
    const auto url = item.linkURL();
    if (!url || url->host().isEmpty())
        return item.text;
    const QString host = rawHost(item.text, url->host());
    return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}

QString ItemDisplay::displayTitle(const Item &item)
{
    return item.title.trimmed().isEmpty() ? QStringLiteral("Untitled") : item.title;
}

QString ItemDisplay::age(const Item &item, double date)
{
    // Both the threshold and the text are measured against the same instant.
    const double seconds = date - item.createdAt;
    if (seconds < 60)
        return QStringLiteral("Just now");
    return relativeAge(seconds);
}

QMimeData *ItemDisplay::dragData(const Item &item)
{
    auto *data = new QMimeData;
    switch (item.kind) {
    case ItemKind::image:
        if (const auto path = item.assetPath(); path && QFileInfo(*path).isFile())
            data->setUrls({QUrl::fromLocalFile(*path)});
        break;
    case ItemKind::text:
        data->setText(item.text);
        break;
    case ItemKind::link:
        if (const auto url = item.linkURL())
            data->setUrls({*url});
        data->setText(item.text);
        break;
    }
    return data;
}
