#pragma once

#include <QString>
#include <QUrl>

#include <array>
#include <cstddef>
#include <optional>

// What an item holds.
enum class ItemKind { image, text, link };

// How an item entered the library.
enum class CaptureMethod { snip, clipboard, manual, connector };

// The library's filters: sidebar entries, listing and search filters, count keys.
enum class ItemFilter { all, snips, images, links, text, favorites };

inline constexpr std::array<ItemKind, 3> allItemKinds{ItemKind::image, ItemKind::text, ItemKind::link};
inline constexpr std::array<ItemFilter, 6> allItemFilters{ItemFilter::all,   ItemFilter::snips,
                                                          ItemFilter::images, ItemFilter::links,
                                                          ItemFilter::text,  ItemFilter::favorites};

QString rawValue(ItemKind kind);
QString rawValue(CaptureMethod method);
QString rawValue(ItemFilter filter);

// "Image", "Text", "Link".
QString label(ItemKind kind);
// "Region snip", "Copied", "Saved manually", "Connector".
QString label(CaptureMethod method);
// "All Items", "Snips", ...
QString title(ItemFilter filter);
// The filter's id; equals its raw value.
QString filterID(ItemFilter filter);

// Exact, case-sensitive parse of a raw value; anything else gives nothing.
template <class E> std::optional<E> fromRawValue(const QString &raw);
template <> std::optional<ItemKind> fromRawValue<ItemKind>(const QString &raw);
template <> std::optional<CaptureMethod> fromRawValue<CaptureMethod>(const QString &raw);
template <> std::optional<ItemFilter> fromRawValue<ItemFilter>(const QString &raw);

// One library record. A plain value: copies are independent, identity is `id`.
struct Item {
    QString id;
    ItemKind kind = ItemKind::text;
    CaptureMethod method = CaptureMethod::manual;
    double createdAt = 0; // seconds since 1970
    QString title;
    QString text; // text items: the text; link items: the URL text; images: empty
    std::optional<QString> assetName;
    qint64 width = 0;
    qint64 height = 0;
    std::optional<QString> sourceApp;
    std::optional<QString> sourceBundleID;
    QString hash;
    QString note;
    QString ocrText;
    QString aiDescription;
    bool favorite = false;
    bool ocrDone = false;
    // False for a row of a listing, which leaves out what lists do not draw
    // (Database::listing); Database::item reads the whole item.
    bool complete = true;

    // "k" followed by 9 characters of "23456789abcdefghjkmnpqrstuvwxyz".
    static QString newID();

    // root/assets/<assetName>; nothing when there is no asset name or it is not a
    // plain file name (contains "/", is "." or "..", or is empty).
    std::optional<QUrl> assetURL() const;
    std::optional<QString> assetPath() const;
    // root/thumbs/<id>.jpg for image items (the file need not exist); nothing
    // for other kinds or an id that is not a plain file name.
    std::optional<QUrl> thumbURL() const;
    std::optional<QString> thumbPath() const;
    // Link items: the URL parsed from `text`; nothing when it does not parse.
    std::optional<QUrl> linkURL() const;
    // "trovella://item/<id>".
    QString deepLink() const;

    bool operator==(const Item &other) const = default;
};

size_t qHash(const Item &item, size_t seed = 0) noexcept;
