/*
 * Turns an item into what an agent is given: describe() makes the JSON of its texts and facts,
 * picture() the image itself as base64. describe() reads no picture data, only the item's fields
 * and the path of its asset. picture() sends the stored bytes unchanged when they fit the budget
 * and prove to be a GIF or PNG, and otherwise a smaller JPEG; it returns nothing when there is no
 * picture to give.
 */
#include "ItemDescription.h"

#include "Arguments.h"
#include "Graphemes.h"
#include "ImageTools.h"
#include "OutsideFile.h"
#include "PictureShrinker.h"
#include "Timestamp.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace AgentServer {

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

json imageContent(const QByteArray &bytes, const char *mimeType)
{
    const QByteArray base64 = bytes.toBase64();
    return {{"type", "image"}, {"data", base64.toStdString()}, {"mimeType", mimeType}};
}

QString plural(int64_t n, const char *unit)
{
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(unit) + (n == 1 ? "" : "s") + " ago";
}

} // namespace

// Rounds down, not toward zero, so times before 1970 stay in their own second: -0.5 gives
// 1969-12-31T23:59:59Z.
QString isoTime(double date)
{
    const int64_t seconds = saturatingInt64(std::floor(date));
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

// Whole units, rounded down: 7199 seconds are "1 hour ago", 7200 "2 hours ago". A date in the
// future gives a negative difference and reads "just now".
QString age(double date, double now)
{
    const int64_t s = saturatingInt64(now - date);
    if (s < 60)
        return QStringLiteral("just now");
    if (s < 3600)
        return plural(s / 60, "minute");
    if (s < 86400)
        return plural(s / 3600, "hour");
    return plural(s / 86400, "day");
}

json describe(const Item &item, const QString &excerpt, bool full)
{
    // Applies to each text by itself, not to the description as a whole.
    const qsizetype cap = full ? fullCap : shortCap;
    json description = {
        {"id", utf8(item.id)},
        {"kind", utf8(rawValue(item.kind))},
        {"title", utf8(item.title)},
        {"captured_at", utf8(isoTime(item.createdAt))},
        {"captured_ago", utf8(age(item.createdAt, Timestamp::now()))},
        {"capture_method", utf8(rawValue(item.method))},
        {"open_in_trovella", utf8(item.deepLink())},
    };
    if (item.sourceApp)
        description["source_app"] = utf8(*item.sourceApp);
    if (!item.note.isEmpty())
        description["user_note"] = utf8(Graphemes::capped(item.note, cap));
    if (!item.aiDescription.isEmpty())
        description["generated_description"] = utf8(Graphemes::capped(item.aiDescription, cap));

    switch (item.kind) {
    case ItemKind::text:
        description["text"] = utf8(Graphemes::capped(item.text, cap));
        break;
    case ItemKind::link:
        // Not capped, unlike the other texts: an address cut short would lead elsewhere.
        description["url"] = utf8(item.text);
        break;
    case ItemKind::image:
        if (!item.ocrText.isEmpty())
            description["text_in_image"] = utf8(Graphemes::capped(item.ocrText, cap));
        if (const std::optional<QString> path = item.assetPath())
            description["file_path"] = utf8(*path);
        if (full)
            description["pixel_size"] = utf8(QString::number(item.width) + QLatin1Char('x') + QString::number(item.height));
        break;
    }

    // Only a search supplies an excerpt; without one the key is absent, as with the other optional
    // members, rather than empty.
    if (!excerpt.isEmpty())
        description["matching_excerpt"] = utf8(excerpt);
    return description;
}

std::optional<json> picture(const Item &item, int64_t budget)
{
    if (item.kind != ItemKind::image)
        return std::nullopt;
    const std::optional<QString> path = item.assetPath();
    if (!path)
        return std::nullopt;
    const OutsideFile::Result read = OutsideFile::read(*path, assetReadLimit);
    if (read.status != OutsideFile::Status::ok)
        return std::nullopt;
    const QByteArray &bytes = read.bytes;

    // The budget is compared with the raw bytes; base64 makes 4 characters of every 3, so 3000
    // bytes go out as 4000 characters.
    if (bytes.size() <= budget) {
        // Only data that really is a GIF or a PNG, and decodes, goes out as
        // one (a file damaged since its ingest fails the decode).
        const bool gif = ImageTools::isGIF(bytes);
        if ((gif || ImageTools::isPNG(bytes)) && PictureShrinker::decodes(bytes))
            return imageContent(bytes, gif ? "image/gif" : "image/png");
    }
    // Reached by pictures over the budget, and by smaller ones that are neither GIF nor PNG or do
    // not decode as they stand.
    const std::optional<QByteArray> jpeg = PictureShrinker::jpegThumbnail(bytes, 1568, 0.82);
    if (!jpeg)
        return std::nullopt;
    return imageContent(*jpeg, "image/jpeg");
}

} // namespace AgentServer
