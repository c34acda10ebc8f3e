#include "StoreFixture.h"
#include "TesseractTextRecognizer.h"

#include <QDir>
#include <QFont>
#include <QPainter>

#include <complex>
#include <QScopeGuard>

#include <atomic>
#include <semaphore>
#include <thread>

#include <pthread.h>

namespace {

const QStringList sampleLines{QStringLiteral("Quarterly invoice number 4821"),
                              QStringLiteral("Deliver the boxes before Friday"),
                              QStringLiteral("Contact the warehouse manager")};

QByteArray renderedText(const QStringList &lines)
{
    QImage image(1400, 120 + 90 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(60, 110 + 90 * i, lines.at(i));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

Item storedImage(Database &db, const QString &assetName)
{
    Item item;
    item.id = Item::newID();
    item.kind = ItemKind::image;
    item.method = CaptureMethod::clipboard;
    item.createdAt = 1000;
    item.title = QStringLiteral("Image");
    item.assetName = assetName.isEmpty() ? item.id + ".png" : assetName;
    item.width = 10;
    item.height = 10;
    item.hash = Hashing::sha256(item.id);
    db.insert(item);
    return item;
}

} // namespace

class TextRecognitionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { useTemporaryHome(); }
    void readsRenderedLines();
    void smallTextKeepsItsWords();
    void pictureWithoutTextGivesNone();
    void unreadableFileFails();
    void recognitionStartsNoHelperThreads();
    void ingestedImageBecomesSearchable();
    void finishedRecognitionReloadsDuringSearch();
    void blankImageIsMarkedDone();
    void missingAssetStaysPending();
    void resultDuringListingIsKept();

private:
    static void useRealRecognizer(StoreFixture &f)
    {
        f.store.reset();
        f.store = std::make_unique<LibraryStore>(
            *f.db, f.pasteboard, LibraryStore::Platform{&f.workspace, TextRecognizer::createDefault()});
    }
};

void TextRecognitionTest::readsRenderedLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.png");
    QVERIFY(writeFile(path, renderedText(sampleLines)));
    TesseractTextRecognizer recognizer;
    QCOMPARE(recognizer.recognize(path), sampleLines);
}

// Twenty lines of 13-pixel text, light on dark: no word is left out.
void TextRecognitionTest::smallTextKeepsItsWords()
{
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("Line %1 the quick brown fox jumps over the lazy dog near the riverbank").arg(i);
    QImage image(820, 40 + 19 * int(lines.size()), QImage::Format_RGB32);
    image.fill(QColor(0x19, 0x19, 0x18));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(0xF0, 0xF0, 0xF0));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(20, 30 + 19 * i, lines.at(i));
    painter.end();
    QTemporaryDir dir;
    const QString path = dir.filePath("small.png");
    QVERIFY(image.save(path));
    const QStringList read = TesseractTextRecognizer().recognize(path);
    const QStringList words = read.join(u' ').split(u' ', Qt::SkipEmptyParts);
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(read.value(i), lines.at(i));
}

// A fractal, as a photo without text: the single-block reading made
// letters of it ("ee ee | Ee"); nothing is kept now.
void TextRecognitionTest::pictureWithoutTextGivesNone()
{
    QImage image(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::complex<double> c(-2.2 + 3.0 * x / image.width(), -1.2 + 2.4 * y / image.height());
            std::complex<double> z = 0;
            int i = 0;
            for (; i < 200 && std::abs(z) < 2; ++i)
                z = z * z + c;
            image.setPixel(x, y, QColor::fromHsv((i * 7) % 360, 200, i == 200 ? 0 : 255).rgb());
        }
    QTemporaryDir dir;
    const QString path = dir.filePath("fractal.png");
    QVERIFY(image.save(path));
    QCOMPARE(TesseractTextRecognizer().recognize(path), QStringList());
}

void TextRecognitionTest::unreadableFileFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.png");
    QVERIFY(writeFile(path, "\x89PNG but nothing after"));
    TesseractTextRecognizer recognizer;
    QVERIFY_THROWS_EXCEPTION(TextRecognitionError, recognizer.recognize(path));
    QVERIFY_THROWS_EXCEPTION(TextRecognitionError, recognizer.recognize(dir.filePath("none.png")));
}

// OpenMP keeps the helper threads of a thread's team alive after the call,
// and a new thread starts with its creator's name, so helpers the call
// started are still found under the job thread's name afterwards.
void TextRecognitionTest::recognitionStartsNoHelperThreads()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.png");
    QVERIFY(writeFile(path, renderedText(sampleLines)));
    const QByteArray name("ocr-job-probe");
    const auto threadsNamed = [&name] {
        int count = 0;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
                ++count;
        }
        return count;
    };
    int after = 0;
    QStringList lines;
    // A fresh thread, as the recognition pool's are.
    std::thread job([&] {
        pthread_setname_np(pthread_self(), name.constData());
        TesseractTextRecognizer recognizer;
        lines = recognizer.recognize(path);
        after = threadsNamed();
    });
    job.join();
    QCOMPARE(lines, sampleLines);
    QCOMPARE(after, 1);
}

void TextRecognitionTest::ingestedImageBecomesSearchable()
{
    StoreFixture f;
    useRealRecognizer(f);
    f.ingest(ClipContent::image(renderedText(sampleLines)), CaptureMethod::snip, true);
    const QString id = f.store->selectedID();
    QTRY_VERIFY_WITH_TIMEOUT(f.db->item(id)->ocrDone, 20000);
    QCOMPARE(f.db->item(id)->ocrText, sampleLines.join('\n'));
    // No search is active: the listed copy and the last snip are updated in place.
    QTRY_VERIFY(f.store->items().first().ocrDone);
    QCOMPARE(f.store->items().first().ocrText, sampleLines.join('\n'));
    QCOMPARE(f.store->lastSnip()->ocrText, sampleLines.join('\n'));
    QCOMPARE(f.db->items(ItemFilter::all, "warehouse", 10).size(), 1);
    QVERIFY(f.db->pendingOCR().isEmpty());
}

void TextRecognitionTest::finishedRecognitionReloadsDuringSearch()
{
    StoreFixture f;
    useRealRecognizer(f);
    f.ingest(ClipContent::text("unrelated"));
    f.store->setSearchText("boxes");
    QVERIFY(waitForListing(*f.store));
    f.ingest(ClipContent::image(renderedText(sampleLines)), CaptureMethod::clipboard, false);
    QVERIFY(f.store->items().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(f.store->items().size(), 1, 20000);
    QCOMPARE(f.store->items().first().kind, ItemKind::image);
}

void TextRecognitionTest::blankImageIsMarkedDone()
{
    StoreFixture f;
    useRealRecognizer(f);
    f.ingest(ClipContent::image(encodedImage(Qt::white, "PNG", {600, 400})));
    const QString id = f.store->items().first().id;
    QTRY_VERIFY_WITH_TIMEOUT(f.db->item(id)->ocrDone, 20000);
    QCOMPARE(f.db->item(id)->ocrText, QString());
    QVERIFY(f.db->pendingOCR().isEmpty());
}

void TextRecognitionTest::missingAssetStaysPending()
{
    StoreFixture f;
    const Item missing = storedImage(*f.db, QString());
    const Item present = storedImage(*f.db, QString());
    QVERIFY(writeFile(*present.assetPath(), encodedImage(Qt::white, "PNG")));
    f.recognizer->setLines(*present.assetName, {"found"});

    f.store->resumePendingOCR();
    // The scan runs on the reader; a shutdown during it would cut it short.
    QTRY_COMPARE(f.recognizer->calls.load(), 2);
    f.store->shutdown(); // waits for the pool
    const QList<Item> pending = f.db->pendingOCR();
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.first().id, missing.id);
    QCOMPARE(f.db->item(present.id)->ocrText, QStringLiteral("found"));

    // The next start tries it again.
    f.makeStore();
    f.store->resumePendingOCR();
    QTRY_COMPARE(f.recognizer->calls.load(), 3);
    f.store->shutdown();
}

// A result that arrives while a listing is under way is kept for that
// listing, and must still hold its text when the listing is published.
void TextRecognitionTest::resultDuringListingIsKept()
{
    std::atomic_bool entered = false;
    std::counting_semaphore<2> answer(0);
    StoreFixture f;
    // Lets a job still waiting go before the store is taken down.
    const auto letGo = qScopeGuard([&] { answer.release(); });
    const Item item = storedImage(*f.db, QString());
    QVERIFY(writeFile(*item.assetPath(), encodedImage(Qt::white, "PNG")));
    f.recognizer->setLines(*item.assetName, {"kept", "lines"});
    f.recognizer->whileRecognizing = [&] {
        entered = true;
        answer.acquire();
    };
    f.reload();
    f.store->resumePendingOCR();
    QTRY_VERIFY(entered);

    // No event is handled until the result's queued call is in and a
    // listing has been asked for after it, so the result meets a listing
    // under way.
    answer.release();
    for (int i = 0; i < 1000 && !f.db->item(item.id)->ocrDone; ++i)
        QThread::msleep(5);
    QVERIFY(f.db->item(item.id)->ocrDone);
    QThread::msleep(100); // the queued call follows the store at once
    f.store->reload();
    QVERIFY(f.store->isListing());

    QVERIFY(waitForListing(*f.store));
    QCOMPARE(f.store->items().size(), 1);
    QCOMPARE(f.store->items().first().ocrText, QStringLiteral("kept\nlines"));
    QVERIFY(f.store->items().first().ocrDone);
}

QTEST_MAIN(TextRecognitionTest)
#include "tst_textrecognition.moc"
