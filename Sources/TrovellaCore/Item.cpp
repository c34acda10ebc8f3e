/*
 * Turns the item enums into fixed strings and back, makes new ids, and derives paths, URLs and a
 * hash from an item's fields. The strings from rawValue also drive parsing: fromRawValue runs
 * through the enumerators and compares their raw values, so both directions stay in step. The
 * asset and thumbnail paths pass their name through isPlainFileName before joining it to a folder,
 * and the matching URL methods build on those paths, so a refused name gives no URL either.
 */
#include "Item.h"

#include "TrovellaPaths.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <cstdint>

// Database::Statement::item compares stored kinds with these same spellings, so a changed word
// here would make existing image or link rows read as text.
QString rawValue(ItemKind kind)
{
    switch (kind) {
    case ItemKind::image: return QStringLiteral("image");
    case ItemKind::text: return QStringLiteral("text");
    case ItemKind::link: return QStringLiteral("link");
    }
    return {};
}

QString rawValue(CaptureMethod method)
{
    switch (method) {
    case CaptureMethod::snip: return QStringLiteral("snip");
    case CaptureMethod::clipboard: return QStringLiteral("clipboard");
    case CaptureMethod::manual: return QStringLiteral("manual");
    case CaptureMethod::connector: return QStringLiteral("connector");
    }
    return {};
}

QString rawValue(ItemFilter filter)
{
    switch (filter) {
    case ItemFilter::all: return QStringLiteral("all");
    case ItemFilter::snips: return QStringLiteral("snips");
    case ItemFilter::images: return QStringLiteral("images");
    case ItemFilter::links: return QStringLiteral("links");
    case ItemFilter::text: return QStringLiteral("text");
    case ItemFilter::favorites: return QStringLiteral("favorites");
    }
    return {};
}

QString label(ItemKind kind)
{
    switch (kind) {
    case ItemKind::image: return QStringLiteral("Image");
    case ItemKind::text: return QStringLiteral("Text");
    case ItemKind::link: return QStringLiteral("Link");
    }
    return {};
}

QString label(CaptureMethod method)
{
    switch (method) {
    case CaptureMethod::snip: return QStringLiteral("Region snip");
    case CaptureMethod::clipboard: return QStringLiteral("Copied");
    case CaptureMethod::manual: return QStringLiteral("Saved manually");
    case CaptureMethod::connector: return QStringLiteral("Connector");
    }
    return {};
}

QString title(ItemFilter filter)
{
    switch (filter) {
    case ItemFilter::all: return QStringLiteral("All Items");
    case ItemFilter::snips: return QStringLiteral("Snips");
    case ItemFilter::images: return QStringLiteral("Images");
    case ItemFilter::links: return QStringLiteral("Links");
    case ItemFilter::text: return QStringLiteral("Text");
    case ItemFilter::favorites: return QStringLiteral("Favorites");
    }
    return {};
}

QString filterID(ItemFilter filter)
{
    return rawValue(filter);
}

template <> std::optional<ItemKind> fromRawValue<ItemKind>(const QString &raw)
{
    for (ItemKind kind : allItemKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

template <> std::optional<CaptureMethod> fromRawValue<CaptureMethod>(const QString &raw)
{
    // Written out by hand because CaptureMethod has no array like allItemKinds; an enumerator left
    // out here would have a raw value that does not parse back.
    for (CaptureMethod method : {CaptureMethod::snip, CaptureMethod::clipboard, CaptureMethod::manual,
                                 CaptureMethod::connector})
        if (rawValue(method) == raw)
            return method;
    return std::nullopt;
}

template <> std::optional<ItemFilter> fromRawValue<ItemFilter>(const QString &raw)
{
    for (ItemFilter filter : allItemFilters)
        if (rawValue(filter) == raw)
            return filter;
    return std::nullopt;
}

namespace {

constexpr char idAlphabet[] = "23456789abcdefghjkmnpqrstuvwxyz";
// Less one for the terminating NUL, which sizeof counts.
constexpr std::uint64_t alphabetSize = sizeof(idAlphabet) - 1; // 31

__extension__ using uint128 = unsigned __int128;

// Unbiased index below 31: the high half of r * 31, redrawn when the low half
// falls below 2^64 mod 31 (Lemire's method).
int drawIndex()
{
    // Unsigned wraparound turns 0 - 31 into 2^64 - 31, which leaves the same remainder as 2^64, a
    // number that 64 bits cannot hold.
    constexpr std::uint64_t threshold = (0 - alphabetSize) % alphabetSize; // 16
    for (;;) {
        const std::uint64_t r = QRandomGenerator::system()->generate64();
        const uint128 product = uint128(r) * alphabetSize;
        // With r = 2^63 the product is 15 * 2^64 + 2^63, so the index is 15. With r = 0 the low
        // half is 0, below 16, and the loop draws again.
        if (std::uint64_t(product) >= threshold)
            return int(product >> 64);
    }
}

// A name that can safely be joined to a folder path.
bool isPlainFileName(const QString &name)
{
    // A slash or ".." could lead out of the folder, and a NUL would cut the path short once it
    // reaches a C file call.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

QString Item::newID()
{
    // The first character stays "k" and the loop fills the other nine, giving 31^9 possible ids.
    // Nothing here checks whether an id is already in use.
    QString id(10, QLatin1Char('k'));
    for (int i = 1; i < 10; ++i)
        id[i] = QLatin1Char(idAlphabet[drawIndex()]);
    return id;
}

std::optional<QString> Item::assetPath() const
{
    if (!assetName || !isPlainFileName(*assetName))
        return std::nullopt;
    return TrovellaPaths::assets() + QLatin1Char('/') + *assetName;
}

std::optional<QUrl> Item::assetURL() const
{
    if (auto path = assetPath())
        return QUrl::fromLocalFile(*path);
    return std::nullopt;
}

std::optional<QString> Item::thumbPath() const
{
    if (kind != ItemKind::image || !isPlainFileName(id))
        return std::nullopt;
    return TrovellaPaths::thumbs() + QLatin1Char('/') + id + QLatin1String(".jpg");
}

std::optional<QUrl> Item::thumbURL() const
{
    if (auto path = thumbPath())
        return QUrl::fromLocalFile(*path);
    return std::nullopt;
}

std::optional<QUrl> Item::linkURL() const
{
    if (kind != ItemKind::link || text.isEmpty())
        return std::nullopt;
    // Strict mode rejects malformed text instead of repairing it. A valid result can still be
    // relative: "example.com" parses as a path without a scheme.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString Item::deepLink() const
{
    return QStringLiteral("trovella://item/") + id;
}

size_t qHash(const Item &item, size_t seed) noexcept
{
    // An absent value hashes like an empty string, so has_value() is hashed beside it to keep the
    // two apart, as operator== does.
    auto opt = [](const std::optional<QString> &value) { return value ? *value : QString(); };
    return qHashMulti(seed, item.id, rawValue(item.kind), rawValue(item.method), item.createdAt, item.title,
                      item.text, item.assetName.has_value(), opt(item.assetName), item.width, item.height,
                      item.sourceApp.has_value(), opt(item.sourceApp), item.sourceBundleID.has_value(),
                      opt(item.sourceBundleID), item.hash, item.note, item.ocrText, item.aiDescription,
                      item.favorite, item.ocrDone, item.complete);
}
