/*
 * Checks the ways a user brings items into a LibraryStore: image files, shared hand-off files, the
 * clipboard, the file dialog and drops. Each test makes its input in a shared temporary folder,
 * calls the store once or more on a fresh TestLibrary and reads back items, the error message and
 * the count of beeps. Work continues off the UI thread after a call returns, so tests first wait
 * for an outcome, then settle the library and check again for anything late. The last tests cover
 * that timing itself: drop order, a free event loop and shutdown during a read.
 */
#include "CaptureFixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

namespace {
QByteArray pngBytes(int w, int h, QColor color = Qt::blue)
{
    return encodedImage(filledImage(w, h, color));
}

// Titles in the library's own order, which is not sorted here.
QStringList titles(const TestLibrary &lib)
{
    QStringList stored;
    for (const Item &i : lib.allItems())
        stored << i.title;
    return stored;
}

// "kind:title" of images, "kind:text" of the rest, sorted.
QStringList contents(const TestLibrary &lib)
{
    // Sorted because the order of storage is not what the callers check. An image has its title in
    // the string, the other kinds their text.
    QStringList got;
    for (const Item &i : lib.allItems())
        got << rawValue(i.kind) + u':' + (i.kind == ItemKind::image ? i.title : i.text);
    got.sort();
    return got;
}

// Imports finish later on the UI thread: something stored or reported.
bool importOutcome(const TestLibrary &lib)
{
    // True at the first sign of an end, success or failure. It does not say that everything is
    // done, so callers still settle the library.
    return !lib.allItems().isEmpty() || !lib.store->errorMessage().isEmpty() || lib.workspace.beeps > 0;
}
} // namespace

class TestImports : public QObject {
    Q_OBJECT

    QTemporaryDir files;

    // Writes a fixture and returns its URL. A padTo of -1 leaves the size alone; otherwise the
    // file is set to exactly that many bytes, which gives files near the size limit without
    // writing them out.
    QUrl file(const QString &name, const QByteArray &bytes, qint64 padTo = -1)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write fixture");
        f.write(bytes);
        f.close();
        // Trailing zeros after a PNG's end are ignored by decoders; the
        // file stays sparse on disk.
        if (padTo >= 0 && !f.resize(padTo))
            qFatal("cannot size fixture");
        return QUrl::fromLocalFile(path);
    }
    // A named pipe with no writer: opening it for reading in the usual way would block, so an
    // importer has to look at the file type first.
    QUrl fifo(const QString &name)
    {
        const QString path = files.filePath(name);
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        return QUrl::fromLocalFile(path);
    }

private slots:
    // Fixes the locale, so the expected messages do not depend on the machine the tests run on.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void importFiles_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("beeps");

        // Only the last suffix is dropped from the title; the dots before it stay.
        const QUrl good = file(QStringLiteral("holiday.2024.final.png"), pngBytes(4, 3));
        const QUrl zero = file(QStringLiteral("empty.png"), {});
        const QUrl svg = file(QStringLiteral("logo.svg"), "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>");
        const QUrl broken = file(QStringLiteral("broken.jpg"), "not a jpeg");
        const QUrl text = file(QStringLiteral("notes.txt"), "hello");
        // Never created, so the import meets a path that does not exist.
        const QUrl missing = QUrl::fromLocalFile(files.filePath(QStringLiteral("gone.png")));
        const QUrl pipe = fifo(QStringLiteral("pipe.png"));

        QTest::newRow("one png, several dots") << QList<QUrl>{good} << QStringList{"holiday.2024.final"} << QString()
                                               << 0;
        // Four files fail, but three are named and the rest counted: the missing file is the "1
        // more". The good one is still imported, and then no beep sounds.
        QTest::newRow("four of five fail")
            << QList<QUrl>{zero, svg, broken, missing, file(QStringLiteral("ok.png"), pngBytes(2, 2, Qt::red))}
            << QStringList{"ok"}
            << QStringLiteral("Trovella could not read “empty.png”, “logo.svg”, and “broken.jpg” and 1 more as an "
                              "image. Files over 60 MB and vector images are not supported.")
            << 0;
        QTest::newRow("a fifo is rejected, not waited on")
            << QList<QUrl>{pipe} << QStringList()
            << QStringLiteral("Trovella could not read “pipe.png” as an image. Files over 60 MB and vector images "
                              "are not supported.")
            << 0;
        // Beeps as well as showing the message, since nothing in the request was an image. Next to
        // images, as in the following row, the text file is only named.
        QTest::newRow("only a text file")
            << QList<QUrl>{text} << QStringList()
            << QStringLiteral("Trovella imports only images: “notes.txt” was not imported.") << 1;
        QTest::newRow("a text file among images is named")
            << QList<QUrl>{file(QStringLiteral("one.png"), pngBytes(2, 2, Qt::blue)), text, broken}
            << QStringList{"one"}
            << QStringLiteral("Trovella could not read “broken.jpg” as an image. Files over 60 MB and vector images "
                              "are not supported. Trovella imports only images: “notes.txt” was not imported.")
            << 0;
        // An empty request beeps without any message.
        QTest::newRow("nothing") << QList<QUrl>{} << QStringList() << QString() << 1;
    }
    void importFiles()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QStringList, titles);
        QFETCH(QString, message);
        QFETCH(int, beeps);

        TestLibrary lib;
        lib.store->importFiles(urls);
        // The leading :: picks the helper function; the plain name is the fetched column.
        QTRY_COMPARE(::titles(lib), titles);
        QTRY_COMPARE(lib.store->errorMessage(), message);
        QTRY_COMPARE(lib.workspace.beeps, beeps);
        lib.settle();
        // Compared again after settling: the waits above stop as soon as a value matches, and an
        // empty expectation matches at once, so a late extra item, message or beep would slip by.
        QCOMPARE(::titles(lib), titles);
        QCOMPARE(lib.store->errorMessage(), message);
        QCOMPARE(lib.workspace.beeps, beeps);
        // Tested only when something was imported; the first item in the list must be the selected
        // one.
        if (!titles.isEmpty())
            QCOMPARE(lib.store->selectedID(), lib.allItems().first().id);
    }

    void importSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("imported");
        // The limit is exclusive: 60,000,000 bytes is already too many.
        QTest::newRow("59,999,999 bytes") << qint64(59'999'999) << true;
        QTest::newRow("60,000,000 bytes") << qint64(60'000'000) << false;
    }
    void importSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, imported);
        TestLibrary lib;
        // The same valid image in both rows, padded behind its end, so only the size can decide.
        lib.store->importFiles({file(QStringLiteral("padded.png"), pngBytes(5, 5), size)});
        QTRY_VERIFY(importOutcome(lib));
        lib.settle();
        QCOMPARE(lib.allItems().size(), imported ? 1 : 0);
        QCOMPARE(lib.store->errorMessage().isEmpty(), imported);
    }

    // An empty kind means nothing is stored. The heic row passes its length, 24, because the bytes
    // contain zeros that would end the string early, and splits the literal after \x18 because the
    // f that follows would be read as one more hex digit.
    void importShare_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");

        // The %1 is filled with the file name in each row. An empty file and a pipe are expected
        // to give this same message.
        const QString tooLarge = QStringLiteral("Trovella could not read the shared item. The file “%1” couldn’t be "
                                                "opened because it is too large.");
        QTest::newRow("image of 59,999,999 bytes")
            << file(QStringLiteral("a.trovellaimage"), pngBytes(6, 6), 59'999'999) << "image" << QString();
        QTest::newRow("image of 60,000,000 bytes")
            << file(QStringLiteral("b.trovellaimage"), pngBytes(6, 6), 60'000'000) << "" << tooLarge.arg("b.trovellaimage");
        QTest::newRow("empty") << file(QStringLiteral("c.trovellatext"), {}) << "" << tooLarge.arg("c.trovellatext");
        QTest::newRow("a fifo") << fifo(QStringLiteral("d.trovellatext")) << "" << tooLarge.arg("d.trovellatext");
        QTest::newRow("address") << file(QStringLiteral("e.trovellatext"), "https://example.com/x") << "link"
                                 << QString();
        // One trailing line break makes the difference between a link and a text, and it is kept
        // in the stored text.
        QTest::newRow("address and line break is text")
            << file(QStringLiteral("f.trovellatext"), "https://example.com/x\n") << "text" << QString();
        // The byte e9 starts a longer UTF-8 sequence that never comes, so decoding fails.
        QTest::newRow("not utf-8") << file(QStringLiteral("g.trovellatext"), "caf\xe9") << ""
                                   << QStringLiteral("Trovella could not read the shared item. The file "
                                                     "“g.trovellatext” couldn’t be opened because it isn’t in the "
                                                     "correct format.");
        // An image box of the HEIF family: no installed plugin decodes it.
        QTest::newRow("heic image") << file(QStringLiteral("i.trovellaimage"),
                                            QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24))
                                    << ""
                                    << QStringLiteral("Trovella could not save that item. The file couldn’t be "
                                                      "opened because it isn’t in the correct format.");
        // The system's own error text is passed on at the end of the message.
        QTest::newRow("missing") << QUrl::fromLocalFile(files.filePath(QStringLiteral("h.trovellatext"))) << ""
                                 << QStringLiteral("Trovella could not read the shared item. The file "
                                                   "“h.trovellatext” couldn’t be opened. No such file or directory");
    }
    void importShare()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, kind);
        QFETCH(QString, message);

        TestLibrary lib;
        lib.store->importShare(url);
        // Waits for either result, as a row may end in an item or in a message.
        QTRY_VERIFY(importOutcome(lib));
        lib.settle();
        const QList<Item> items = lib.allItems();
        QCOMPARE(items.isEmpty() ? QString() : rawValue(items.first().kind), kind);
        QCOMPARE(lib.store->errorMessage(), message);
        if (kind == u"text")
            QCOMPARE(items.first().text, QStringLiteral("https://example.com/x\n"));
        // The hand-off file is left where it is.
        if (!message.contains(u"No such file"))
            QVERIFY(QFileInfo::exists(url.toLocalFile()));
    }

    void saveClipboard()
    {
        TestLibrary lib;
        // The text alone could be saved; the password manager's hint beside it has to stop that,
        // even for a save the user asked for.
        lib.pasteboard.setContent({{QStringLiteral("text/plain"), "a password"},
                                   {QStringLiteral("x-kde-passwordManagerHint"), "secret"}});
        lib.store->saveClipboard();
        // The read's result comes back by a queued call.
        QTRY_COMPARE(lib.workspace.beeps, 1);
        // Shown as well: a beep goes unheard on many desktops.
        QCOMPARE(lib.store->errorMessage(), QStringLiteral("The clipboard holds nothing Trovella can save."));
        lib.store->setErrorMessage(QString());

        lib.pasteboard.setContent({{QStringLiteral("text/plain"), "worth keeping"}});
        lib.store->saveClipboard();
        QTRY_VERIFY(!lib.allItems().isEmpty());
        lib.settle();
        // Still 1 from the refused attempt: a successful save makes no sound.
        QCOMPARE(lib.workspace.beeps, 1);
        const QList<Item> items = lib.allItems();
        QCOMPARE(items.size(), 1);
        // Saved on request, so the method is manual, not clipboard, and the item is selected,
        // unlike one that is captured in the background.
        QCOMPARE(items.first().method, CaptureMethod::manual);
        QCOMPARE(lib.store->selectedID(), items.first().id);
    }

    void importPanel()
    {
        TestLibrary lib;
        const QUrl photo = file(QStringLiteral("IMG_0001.JPG"), encodedImage(filledImage(5, 4, Qt::red), "JPG"));
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // Created if absent, so the dialog can open in it and the folder check below has something
        // to match.
        QVERIFY(QDir().mkpath(pictures));
        QStringList filters;
        QString title, accept, folder;
        bool detailsHidden = false;
        // Queued before the call that opens the dialog, because that call blocks. The timer fires
        // in the dialog's own event loop, copies what it shows into the variables above, picks the
        // photo and closes it.
        QTimer::singleShot(0, [&] {
            auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!panel)
                return;
            filters = panel->nameFilters();
            title = panel->windowTitle();
            accept = panel->labelText(QFileDialog::Accept);
            folder = panel->directory().absolutePath();
            detailsHidden = panel->testOption(QFileDialog::HideNameFilterDetails);
            panel->selectUrl(photo);
            // Called by name because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(panel, "accept");
        });
        lib.store->showImportPanel();
        QCOMPARE(title, QStringLiteral("Choose images or GIFs to add to Trovella"));
        QCOMPARE(accept, QStringLiteral("Import"));
        QCOMPARE(folder, QDir(pictures).absolutePath());
        // One short line, "Images", whose patterns take either case.
        QCOMPARE(filters.size(), 1);
        QVERIFY(filters.first().startsWith(u"Images ("));
        QVERIFY(detailsHidden);
        // Takes the text after the parenthesis, drops the closing one and splits at spaces:
        // "Images (*.jpg *.png)" gives "*.jpg" and "*.png".
        const QStringList patterns = filters.first().section(u'(', 1).chopped(1).split(u' ');
        // Matching here is case-sensitive, so IMG_0001.JPG passes only if the filter itself allows
        // for upper case.
        auto shown = [&](const QString &name) {
            return std::any_of(patterns.cbegin(), patterns.cend(), [&](const QString &pattern) {
                return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch();
            });
        };
        // Camera files carry upper-case extensions.
        for (const char *name : {"IMG_0001.JPG", "shot.png", "Anim.Gif", "scan.jpeg"})
            QVERIFY2(shown(QString::fromLatin1(name)), name);
        for (const char *name : {"notes.txt", "logo.svg"})
            QVERIFY2(!shown(QString::fromLatin1(name)), name);
        QTRY_VERIFY(importOutcome(lib));
        lib.settle();
        const QList<Item> items = lib.allItems();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().title, QStringLiteral("IMG_0001"));
    }

    void handleDrop()
    {
        TestLibrary lib;
        // An empty drop is refused by the return value.
        QVERIFY(!lib.store->handleDrop({}));

        QMimeData link;
        link.setUrls({QUrl(QStringLiteral("https://example.com/dropped"))});
        QMimeData words;
        // The surrounding spaces and line break are there to be trimmed: "dropped words" is
        // expected below.
        words.setText(QStringLiteral("  dropped words \n"));
        QMimeData image;
        image.setUrls({file(QStringLiteral("dropped.png"), pngBytes(3, 3, Qt::green))});
        // Each kind of data becomes one item, and the three are handed over as a single drop.
        QList<LibraryStore::DropItem> items = LibraryStore::dropItems(link) + LibraryStore::dropItems(words)
                                              + LibraryStore::dropItems(image);
        QCOMPARE(items.size(), 3);
        QVERIFY(lib.store->handleDrop(items));
        // Nothing is stored before the loads come back.
        QVERIFY(lib.allItems().isEmpty());
        QTRY_COMPARE(lib.allItems().size(), 3);
        lib.settle();
        const QStringList got = contents(lib);
        QCOMPARE(got, (QStringList{"image:dropped", "link:https://example.com/dropped", "text:dropped words"}));
    }

    // A file read off the UI thread must not let a text dropped after it
    // overtake it: the last dropped item ends up selected.
    void dropOrder_data()
    {
        QTest::addColumn<bool>("fileFirst");
        QTest::newRow("file, then text") << true;
        QTest::newRow("text, then file") << false;
    }
    // The file has to be read while the text is ready at once. With the file first, text stored as
    // soon as possible would be followed by the image, leaving the wrong item selected.
    void dropOrder()
    {
        QFETCH(bool, fileFirst);
        TestLibrary lib;
        QMimeData image;
        image.setUrls({file(QStringLiteral("ordered.png"), pngBytes(7, 7, Qt::yellow))});
        QMimeData words;
        words.setText(QStringLiteral("dropped after"));
        const QList<LibraryStore::DropItem> items = fileFirst
                                                        ? LibraryStore::dropItems(image) + LibraryStore::dropItems(words)
                                                        : LibraryStore::dropItems(words) + LibraryStore::dropItems(image);
        QVERIFY(lib.store->handleDrop(items));
        QTRY_COMPARE(lib.allItems().size(), 2);
        lib.settle();
        const auto selected = lib.store->selectedItem();
        QVERIFY(selected);
        // The kind identifies the item, as each drop holds exactly one image and one text.
        QCOMPARE(selected->kind, fileFirst ? ItemKind::text : ItemKind::image);
    }

    // The reads happen off the UI thread: the call returns with nothing
    // published, and the event loop keeps running until the result lands.
    void readsLeaveTheLoopFree_data()
    {
        QTest::addColumn<bool>("share");
        QTest::newRow("image files") << false;
        QTest::newRow("shared item") << true;
    }
    void readsLeaveTheLoopFree()
    {
        // Both routes share the same check, with one file for a share and three for an image
        // import.
        QFETCH(bool, share);
        TestLibrary lib;
        // Large sparse files that are neither an image nor UTF-8: read
        // whole, then rejected.
        QList<QUrl> urls;
        // The byte ff cannot occur in UTF-8. One byte under the limit, so the size check lets the
        // files through and the full read takes place.
        for (int i = 0; i < 3; ++i)
            urls << file(QStringLiteral("zeros%1.%2").arg(i).arg(share ? "trovellatext" : "png"), "\xff", 59'999'999);
        int ticks = 0;
        // Fires on each turn of the event loop, so ticks measures whether the loop is running.
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(0);
        // Stays -1 until the first error message; later changes do not overwrite it.
        int ticksAtResult = -1;
        QObject::connect(lib.store.get(), &LibraryStore::errorMessageChanged, [&] {
            if (ticksAtResult < 0)
                ticksAtResult = ticks;
        });
        if (share)
            lib.store->importShare(urls.first());
        else
            lib.store->importFiles(urls);
        // No event loop has run since the call, so a message here would mean the work was done
        // inside it.
        QCOMPARE(lib.store->errorMessage(), QString());
        QCOMPARE(ticks, 0);
        QTRY_VERIFY(!lib.store->errorMessage().isEmpty());
        // At least one tick before the message shows that the loop kept turning while the files
        // were read.
        QVERIFY(ticksAtResult > 0);
        QVERIFY(lib.store->errorMessage().contains(u"zeros0"));
    }

    // Quitting while files are still being read keeps them.
    void shutdownWhileReading()
    {
        TestLibrary lib;
        lib.store->importFiles({file(QStringLiteral("kept.png"), pngBytes(9, 9, Qt::cyan))});
        lib.store->importShare(file(QStringLiteral("kept.trovellatext"), "kept words"));
        // No waiting comes before or after this call: shutdown() itself has to finish the pending
        // reads and store their results, since contents() looks straight afterwards.
        lib.store->shutdown();
        const QStringList got = contents(lib);
        QCOMPARE(got, (QStringList{"image:kept", "text:kept words"}));
    }
};

QTEST_MAIN(TestImports)
#include "tst_imports.moc"
