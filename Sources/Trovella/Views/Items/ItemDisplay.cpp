/*
 * Derives what views show or hand out for an item: icon, host, title, age and drag data. Each
 * function works from its arguments alone and keeps no state, so calls need no order; dragData
 * also looks at the disk.
 */
#include "ItemDisplay.h"

#include "RelativeAge.h"
#include "WrittenHost.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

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
    const QString host = writtenHost(item.text, url->host());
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
        // The path alone does not prove that the file is still there. Without it the result is an
        // empty QMimeData, not a null pointer.
        if (const auto path = item.assetPath(); path && QFileInfo(*path).isFile())
            data->setUrls({QUrl::fromLocalFile(*path)});
        break;
    case ItemKind::text:
        data->setText(item.text);
        break;
    case ItemKind::link:
        if (const auto url = item.linkURL())
            data->setUrls({*url});
        // Set even when the text yields no URL, so a link's drag carries at least its text.
        data->setText(item.text);
        break;
    }
    return data;
}
