// Imports, drops, "Save Clipboard" and shared items: the LibraryStore
// operations that bring content in on the user's explicit request. Each ends
// in ingest with the method manual, no source and the result selected.

#include "LibraryStore.h"

#include "ClipboardReader.h"
#include "ImageTools.h"
#include "OutsideFile.h"
#include "Pasteboard.h"
#include "Workspace.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeData>
#include <QPointer>

#include <atomic>

namespace {

constexpr qint64 maxImportBytes = 59'999'999;
constexpr qint64 maxShareBytes = 59'999'999;

// The file name less its last extension ("a.b.png" -> "a.b").
QString titleFor(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

// The user's list formatting; the C locale has none, so English stands in.
QString joinedList(const QStringList &parts)
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return locale.createSeparatedList(parts);
}

QString quoted(const QString &name)
{
    return QChar(0x201C) + name + QChar(0x201D);
}

// Texts of the file errors a shared item can meet.
QString tooLargeText(const QString &name)
{
    return QStringLiteral("The file %1 couldn’t be opened because it is too large.").arg(quoted(name));
}
QString corruptText(const QString &name)
{
    return QStringLiteral("The file %1 couldn’t be opened because it isn’t in the correct format.").arg(quoted(name));
}
QString unreadableText(const QString &name, const QString &reason)
{
    return QStringLiteral("The file %1 couldn’t be opened. %2").arg(quoted(name), reason);
}

} // namespace

void LibraryStore::saveClipboard()
{
    // Whatever the capture settings say: a paused capture does not stop this.
    const auto content = ClipboardReader::read(pasteboard(), true, true, true);
    if (!content) {
        workspace().beep();
        return;
    }
    // After imports still being read, so the saved item ends up selected.
    afterImports([this, content = *content] { ingest(content, CaptureMethod::manual, std::nullopt, true); });
}

void LibraryStore::showImportPanel()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString ext = QString::fromLatin1(format);
        // Native file choosers match patterns case-sensitively: "IMG_1.JPG".
        patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
    }
    QFileDialog panel;
    panel.setWindowTitle(QStringLiteral("Choose images or GIFs to add to Trovella"));
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(u' ')));
    panel.setLabelText(QFileDialog::Accept, QStringLiteral("Import"));
    if (panel.exec() != QDialog::Accepted)
        return;
    importFiles(panel.selectedUrls());
}

void LibraryStore::importFiles(const QList<QUrl> &urls)
{
    startImport([this, urls] {
        // Read and measured here, off the UI thread; absent bytes: rejected.
        struct Outcome {
            QString name;
            std::optional<QByteArray> bytes;
        };
        QList<Outcome> outcomes;
        for (const QUrl &url : urls) {
            const QString name = url.fileName();
            if (!OutsideFile::hasImageExtension(name))
                continue;  // not an image type: skipped, not rejected
            if (!url.isLocalFile()) {
                outcomes.append({name, std::nullopt});
                continue;
            }
            OutsideFile::Result file = OutsideFile::read(url.toLocalFile(), maxImportBytes);
            if (file.status != OutsideFile::Status::ok || ImageTools::pixelSize(file.bytes).width() <= 0) {
                outcomes.append({name, std::nullopt});  // unreadable, too large, undecodable or vector
                continue;
            }
            outcomes.append({name, std::move(file.bytes)});
        }

        return std::function<void()>([this, outcomes] {
            QStringList rejected;
            bool imported = false;
            for (const Outcome &outcome : outcomes) {
                if (!outcome.bytes) {
                    rejected << outcome.name;
                    continue;
                }
                ingest(ClipContent::image(*outcome.bytes), CaptureMethod::manual, std::nullopt, true,
                       titleFor(outcome.name));
                imported = true;
            }

            if (rejected.isEmpty()) {
                if (!imported)
                    workspace().beep();
                return;
            }
            QStringList names;
            for (qsizetype i = 0; i < std::min<qsizetype>(3, rejected.size()); ++i)
                names << quoted(rejected.at(i));
            const QString more =
                rejected.size() > 3 ? QStringLiteral(" and %1 more").arg(rejected.size() - 3) : QString();
            setErrorMessage(QStringLiteral("Trovella could not read ") + joinedList(names) + more
                            + QStringLiteral(" as an image. Files over 60 MB and vector images are not supported."));
        });
    });
}

void LibraryStore::importShare(const QUrl &url)
{
    startImport([this, url] {
        const QString what = QStringLiteral("read the shared item");
        const auto failure = [this, what](const QString &error) {
            return std::function<void()>([this, what, error] { report(what, error); });
        };
        const QString name = url.fileName();
        if (!url.isLocalFile())
            return failure(unreadableText(name, QStringLiteral("It is not a local file.")));
        // Hand-off files are regular files; anything else has no size to read.
        OutsideFile::Result file = OutsideFile::read(url.toLocalFile(), maxShareBytes);
        switch (file.status) {
        case OutsideFile::Status::failed: return failure(unreadableText(name, file.error));
        case OutsideFile::Status::notRegular:
        case OutsideFile::Status::tooLarge: return failure(tooLargeText(name));
        case OutsideFile::Status::ok: break;
        }
        if (file.bytes.isEmpty())
            return failure(tooLargeText(name));

        const auto ingestShared = [this](const ClipContent &content) {
            return std::function<void()>(
                [this, content] { ingest(content, CaptureMethod::manual, std::nullopt, true); });
        };
        if (url.path().endsWith(QLatin1String(".trovellaimage"))) {
            // The ingest converts and checks the bytes.
            return ingestShared(ClipContent::image(std::move(file.bytes)));
        }
        // Invalid sequences decode to U+FFFD and do not survive the way back
        // (a leading byte-order mark is dropped by the decoder).
        const QByteArray body = file.bytes.startsWith("\xEF\xBB\xBF") ? file.bytes.mid(3) : file.bytes;
        const QString text = QString::fromUtf8(body);
        if (text.toUtf8() != body)
            return failure(corruptText(name));
        // Untrimmed: a shared address followed by a line break stays text.
        return ingestShared(ClipboardReader::isSingleURL(text) ? ClipContent::link(text) : ClipContent::text(text));
    });
}

QList<LibraryStore::DropItem> LibraryStore::dropItems(const QMimeData &data)
{
    QList<DropItem> items;
    for (const QUrl &url : data.urls())
        items.append(DropItem{url, std::nullopt});
    if (items.isEmpty() && data.hasText())
        items.append(DropItem{std::nullopt, data.text()});
    return items;
}

bool LibraryStore::handleDrop(const QList<DropItem> &items)
{
    bool accepted = false;
    QPointer<LibraryStore> self(this);
    for (const DropItem &item : items) {
        if (item.url) {
            accepted = true;
            const QUrl url = *item.url;
            // Loads finish later, each on its own, as a system drop would.
            QMetaObject::invokeMethod(
                this,
                [self, url] {
                    if (!self || url.isEmpty())
                        return;
                    if (url.isLocalFile()) {
                        self->importFiles({url});
                        return;
                    }
                    const QString s = QString::fromUtf8(url.toEncoded());
                    if (ClipboardReader::isSingleURL(s))
                        self->afterImports([self, s] {
                            self->ingest(ClipContent::link(s), CaptureMethod::manual, std::nullopt, true);
                        });
                },
                Qt::QueuedConnection);
        } else if (item.string) {
            accepted = true;
            const QString s = item.string->trimmed();
            QMetaObject::invokeMethod(
                this,
                [self, s] {
                    if (!self || s.isEmpty())
                        return;
                    // After the files dropped before it, so the drop keeps its order.
                    self->afterImports([self, s] {
                        self->ingest(ClipboardReader::isSingleURL(s) ? ClipContent::link(s) : ClipContent::text(s),
                                     CaptureMethod::manual, std::nullopt, true);
                    });
                },
                Qt::QueuedConnection);
        }
    }
    return accepted;
}

// ---- the import thread ----

struct LibraryStore::PendingImport {
    std::function<void()> finish;  // set by the reader before done
    std::atomic_bool done = false;
};

void LibraryStore::startImport(std::function<std::function<void()>()> read)
{
    if (stopped_) {
        read()();  // after shutdown nothing waits for the import thread
        return;
    }
    if (importReads_.maxThreadCount() != 1) {
        importReads_.setMaxThreadCount(1);
        importReads_.setObjectName(QStringLiteral("trovella.imports"));
    }
    auto job = std::make_shared<PendingImport>();
    pendingImports_.append(job);
    // shutdown() waits for the reads before the store can go away.
    importReads_.start([this, job, read = std::move(read)] {
        job->finish = read();
        job->done.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(this, &LibraryStore::runReadyImports, Qt::QueuedConnection);
    });
}

void LibraryStore::afterImports(std::function<void()> finish)
{
    if (pendingImports_.isEmpty()) {
        finish();
        return;
    }
    auto job = std::make_shared<PendingImport>();
    job->finish = std::move(finish);
    job->done.store(true, std::memory_order_release);
    pendingImports_.append(job);
}

void LibraryStore::runReadyImports()
{
    while (!pendingImports_.isEmpty() && pendingImports_.first()->done.load(std::memory_order_acquire)) {
        const std::shared_ptr<PendingImport> job = pendingImports_.takeFirst();
        job->finish();
    }
}

void LibraryStore::finishImports()
{
    // Reads under way still end in the library: their ingests are queued
    // before the ingest thread stops.
    importReads_.waitForDone();
    runReadyImports();
}
