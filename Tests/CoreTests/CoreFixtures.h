/*
 * Builds items and throwaway databases for the core tests, so that each test starts from an empty
 * library of its own.
 */
#pragma once

#include "Database.h"
#include "Hashing.h"
#include "Item.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A fresh item of the given kind with the fields every writer fills.
inline Item makeItem(ItemKind kind, const QString &text, double createdAt = 1000, const QString &title = {})
{
    Item item;
    item.id = Item::newID();
    item.kind = kind;
    item.method = CaptureMethod::manual;
    item.createdAt = createdAt;
    item.title = title;
    // An image has no text of its own; the argument then only feeds the hash below, so equal
    // arguments still give equal hashes.
    item.text = kind == ItemKind::image ? QString() : text;
    item.hash = kind == ItemKind::link ? Hashing::sha256(QStringLiteral("link:") + text)
                                       : Hashing::sha256(QStringLiteral("text:") + text);
    if (kind == ItemKind::image) {
        item.assetName = item.id + QStringLiteral(".png");
        item.width = 10;
        item.height = 20;
        item.hash = Hashing::sha256(QStringLiteral("image:") + text);
    }
    // Only an image starts with text recognition pending.
    item.ocrDone = kind != ItemKind::image;
    return item;
}

// A read-write library in a temporary folder.
struct TempLibrary {
    // The order matters: path needs dir, db needs path, and destruction in reverse releases the
    // database before its folder is removed.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("trovella.sqlite"));
    std::unique_ptr<Database> db = std::make_unique<Database>(path, false);
};
