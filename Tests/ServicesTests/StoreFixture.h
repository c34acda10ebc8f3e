/*
 * Builds a store on a freshly wiped library folder, with a real database file and fakes for the
 * pasteboard, the workspace and text recognition. Construction empties the folder, opens the
 * database and then makes the store; the helpers start a store operation and block until its
 * result is published, so a test can assert straight afterwards. A failed wait is recorded but
 * leaves only the helper, and the test body runs on.
 */
#pragma once

// A library in a temporary folder with a store over fakes, shared by the
// store tests.

#include "Database.h"
#include "FakeTextRecognizer.h"
#include "FakeWorkspace.h"
#include "Hashing.h"
#include "LibraryStore.h"
#include "Pasteboard.h"
#include "TrovellaPaths.h"
#include "FakePasteboard.h"
#include "PublishedResults.h"
#include "TemporaryHome.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Qt writes no GIF, so a 1 x 1 one is spelled out.
inline QByteArray gifImage()
{
    return QByteArray::fromHex("47494638396101000100800000ff000000000021f9040000000000"
                               "2c00000000010001000002024401003b");
}

inline QByteArray encodedImage(const QColor &color, const char *format, QSize size = {40, 30})
{
    // GIF ignores both colour and size, so two GIF requests give identical bytes.
    if (qstrcmp(format, "GIF") == 0)
        return gifImage();
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

inline QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

struct StoreFixture {
    // Declared before the store, so it is destroyed after it.
    std::unique_ptr<Database> db;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    std::shared_ptr<FakeTextRecognizer> recognizer = std::make_shared<FakeTextRecognizer>();
    std::unique_ptr<LibraryStore> store;
    int ownWrites = 0;

    StoreFixture()
    {
        // A fresh library for each test.
        QDir(TrovellaPaths::root()).removeRecursively();
        TrovellaPaths::ensure();
        db = std::make_unique<Database>(TrovellaPaths::database());
        makeStore();
    }

    void makeStore()
    {
        // Without this, the assignment below would build the new store while the old one still
        // existed.
        store.reset();
        store = std::make_unique<LibraryStore>(*db, pasteboard,
                                               LibraryStore::Platform{&workspace, recognizer});
        store->onOwnPasteboardWrite = [this] { ++ownWrites; };
        QVERIFY(waitForListing(*store));
    }

    // Lists again and waits for the published listing.
    void reload()
    {
        store->reload();
        QVERIFY(waitForListing(*store));
    }

    // Ingests and waits for the main-thread half.
    void ingest(const ClipContent &content, CaptureMethod method = CaptureMethod::manual,
                bool select = false, const std::optional<RunningApplication> &source = {},
                const std::optional<QString> &title = {})
    {
        // The spy must exist before the call, or an early signal would be missed.
        QSignalSpy done(store.get(), &LibraryStore::ingestFinished);
        store->ingest(content, method, source, select, title);
        QVERIFY(done.wait(10000));
    }

    // Items straight into the database, oldest first, one second apart.
    QList<Item> insertTexts(int count, double start = 1'000'000)
    {
        QList<Item> items;
        db->exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < count; ++i) {
            Item item;
            item.id = Item::newID();
            item.kind = ItemKind::text;
            item.method = CaptureMethod::manual;
            // With the default start, three items get 1000000, 1000001 and 1000002.
            item.createdAt = start + i;
            item.text = QStringLiteral("entry %1").arg(i);
            item.title = item.text;
            item.hash = Hashing::sha256(QStringLiteral("text:") + item.text);
            item.ocrDone = true;
            db->insert(item);
            items.append(item);
        }
        db->exec(QStringLiteral("COMMIT"));
        store->reload();
        // QVERIFY expands to a bare return, which won't compile in a function returning a list;
        // the lambda absorbs it, and the items are returned even on failure.
        [this] { QVERIFY(waitForListing(*store)); }();
        return items;
    }
};
