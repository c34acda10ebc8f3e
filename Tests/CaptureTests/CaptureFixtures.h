#pragma once

#include "ClipContent.h"
#include "Database.h"
#include "FakeTextRecognizer.h"
#include "FakeWorkspace.h"
#include "LibraryStore.h"
#include "Pasteboard.h"
#include "FakePasteboard.h"
#include "PublishedResults.h"
#include "TemporaryHome.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A w × h picture of one colour, and an image encoded as a file would hold it.
inline QImage filledImage(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}
inline QByteArray encodedImage(const QImage &image, const char *format = "PNG")
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

// A read's content in short, "none" where there is none.
inline QString describe(const std::optional<ClipContent> &c)
{
    if (!c)
        return QStringLiteral("none");
    switch (c->kind()) {
    case ClipContent::Kind::image: return QStringLiteral("image:") + QString::fromLatin1(c->bytes());
    case ClipContent::Kind::text: return QStringLiteral("text:") + c->string();
    case ClipContent::Kind::link: return QStringLiteral("link:") + c->string();
    }
    return {};
}

// Another client copies text; xclip keeps serving it in the background.
inline void xclipCopy(const QString &text)
{
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                                             QStringLiteral("printf '%s' \"$0\" | xclip -selection clipboard "
                                                            ">/dev/null 2>&1"),
                                             text});
}

// Runs a program to its end; whether it succeeded, and its output trimmed.
inline bool run(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000))
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A library in a temporary folder with a fake clipboard (or the one
// given) and a fake workspace.
struct TestLibrary {
    QTemporaryDir dir;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    std::unique_ptr<Database> db;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<QSettings> defaults;

    explicit TestLibrary(Pasteboard *clipboard = nullptr)
    {
        qputenv("TROVELLA_HOME", libraryHome().path().toUtf8());
        qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        db = std::make_unique<Database>(dir.filePath(QStringLiteral("trovella.sqlite")));
        LibraryStore::Platform platform;
        platform.workspace = &workspace;
        platform.recognizer = std::make_shared<FakeTextRecognizer>();
        store = std::make_unique<LibraryStore>(*db, clipboard ? *clipboard : pasteboard, platform);
        defaults = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat);
    }
    ~TestLibrary()
    {
        store->shutdown();
    }

    // Every ingest queued so far has been stored: the ingest thread keeps
    // order, so once a marker ingested last is in the database the others
    // are too; their main-thread halves were queued before the marker's.
    void settle()
    {
        const QString marker = QStringLiteral("settle marker ") + QString::number(++markers);
        QSignalSpy finished(store.get(), &LibraryStore::ingestFinished);
        store->ingest(ClipContent::text(marker), CaptureMethod::manual, std::nullopt, false);
        const auto stored = [&] {
            const QList<Item> items = allItems();
            return std::any_of(items.begin(), items.end(), [&](const Item &i) { return i.text == marker; });
        };
        QTRY_VERIFY(stored());
        QTRY_VERIFY(!finished.isEmpty());
        QTest::qWait(20);
        for (const Item &i : allItems())
            if (i.text == marker)
                db->deleteItem(i.id);
        store->reload();
        QVERIFY(waitForListing(*store));
    }

    QList<Item> allItems() const { return db->items(ItemFilter::all, QString(), 1000); }

    int markers = 0;
};
