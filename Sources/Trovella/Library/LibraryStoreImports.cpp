// Imports, drops, "Save Clipboard" and shared items: the LibraryStore
// operations that bring content in on the user's explicit request. Each ends
// in ingest with the method manual, no source and the result selected.

#include "LibraryStore.h"

#include "ClipboardReader.h"
#include "ImageTools.h"
#include "OutsideFile.h"
#include "Pasteboard.h"
#include "Workspace.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>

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

QString unreadableText(const QString &name, const QString &reason)
{
    return QStringLiteral("The file %1 couldn’t be opened. %2").arg(quoted(name), reason);
}

// "The file" followed by the quoted name, when there is one.
QString theFile(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("The file") : QStringLiteral("The file ") + quoted(name);
}

} // namespace

QString LibraryStore::tooLargeText(const QString &name)
{
    return theFile(name) + QStringLiteral(" couldn’t be opened because it is too large.");
}

QString LibraryStore::corruptText(const QString &name)
{
    return theFile(name) + QStringLiteral(" couldn’t be opened because it isn’t in the correct format.");
}

void LibraryStore::saveClipboard()
{
    // Whatever the capture settings say: a paused capture does not stop this.
    pasteboard().fetch([](const Pasteboard &pb) { return ClipboardReader::read(pb, true, true, true); }, this,
                       [this](std::optional<ClipContent> content) {
                           if (!content) {
                               // The beep alone goes unheard on many desktops.
                               workspace().beep();
                               setErrorMessage(QStringLiteral("The clipboard holds nothing Trovella can save."));
                               return;
                           }
                           // After imports still being read, so the saved item ends up selected.
                           afterImports([this, content = *content] {
                               ingest(content, CaptureMethod::manual, std::nullopt, true);
                           });
                       });
}

void LibraryStore::showImportPanel()
{
    // One pattern per decodable raster format, in both cases as a bracket
    // class ("*.[pP][nN][gG]"): native choosers match case-sensitively and
    // "IMG_1.JPG" must show. The details stay hidden: the line reads "Images".
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString ext = QString::fromLatin1(format).toLower();
        if (OutsideFile::hasVectorImageExtension(QStringLiteral("x.") + ext))
            continue;
        QString pattern = QStringLiteral("*.");
        for (const QChar c : ext)
            pattern += c.isLetter() ? QStringLiteral("[%1%2]").arg(c, c.toUpper()) : QString(c);
        if (!patterns.contains(pattern))
            patterns << pattern;
    }
    QFileDialog panel;
    panel.setWindowTitle(QStringLiteral("Choose images or GIFs to add to Trovella"));
    panel.setFileMode(QFileDialog::ExistingFiles);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    panel.setOption(QFileDialog::HideNameFilterDetails);
    panel.setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(u' ')));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    panel.setDirectory(!pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath());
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
        QStringList skipped;
        for (const QUrl &url : urls) {
            const QString name = url.fileName();
            if (!OutsideFile::hasImageExtension(name)) {
                skipped << name;  // not an image type: named, not read
                continue;
            }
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

        return std::function<void()>([this, outcomes, skipped] {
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

            if (rejected.isEmpty() && !imported)
                workspace().beep();
            // The first three names, then how many more.
            auto named = [](const QStringList &files) {
                QStringList names;
                for (qsizetype i = 0; i < std::min<qsizetype>(3, files.size()); ++i)
                    names << quoted(files.at(i));
                return joinedList(names)
                       + (files.size() > 3 ? QStringLiteral(" and %1 more").arg(files.size() - 3) : QString());
            };
            QStringList message;
            if (!rejected.isEmpty())
                message << QStringLiteral("Trovella could not read ") + named(rejected)
                               + QStringLiteral(" as an image. Files over 60 MB and vector images are not supported.");
            // A file of another kind picked among the images is named too, not dropped unsaid.
            if (!skipped.isEmpty())
                message << QStringLiteral("Trovella imports only images: ") + named(skipped)
                               + (skipped.size() == 1 ? QStringLiteral(" was not imported.")
                                                      : QStringLiteral(" were not imported."));
            if (!message.isEmpty())
                setErrorMessage(message.join(u' '));
        });
    });
}

QString LibraryStore::handOffFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(u'/'))
        return QDir::cleanPath(runtime + QStringLiteral("/TrovellaShares"));
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/Trovella/TrovellaShares"));
}

void LibraryStore::importShare(const QUrl &url)
{
    const QString path = url.isLocalFile() ? QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath()) : QString();
    // Only the files trovella-share leaves in its own folder are ours to remove.
    std::optional<QString> handOff;
    if (!path.isEmpty() && QFileInfo(path).absolutePath() == handOffFolder()) {
        if (sharesInFlight_.contains(path))
            return; // named again while its import runs
        sharesInFlight_.insert(path);
        handOff = path;
    }
    startImport([this, url, path, handOff] {
        const QString what = QStringLiteral("read the shared item");
        const auto done = [this, handOff] {
            if (handOff)
                sharesInFlight_.remove(*handOff);
        };
        const auto failure = [this, what, done](const QString &error) {
            return std::function<void()>([this, what, error, done] {
                done();
                report(what, error);
            });
        };
        // A file that can never become an item is not kept for another try.
        const auto refusal = [&](const QString &error) {
            if (handOff)
                QFile::remove(*handOff);
            return failure(error);
        };
        const QString name = url.fileName();
        if (!url.isLocalFile())
            return failure(unreadableText(name, QStringLiteral("It is not a local file.")));
        // Hand-off files are regular files; anything else has no size to read.
        OutsideFile::Result file = OutsideFile::read(path, maxShareBytes);
        switch (file.status) {
        case OutsideFile::Status::failed:
            // Gone from the hand-off folder: an import started earlier took it.
            if (handOff && !QFileInfo::exists(*handOff))
                return std::function<void()>(done);
            return failure(unreadableText(name, file.error));
        case OutsideFile::Status::notRegular:
        case OutsideFile::Status::tooLarge: return refusal(tooLargeText(name));
        case OutsideFile::Status::ok: break;
        }
        if (file.bytes.isEmpty())
            return refusal(tooLargeText(name));

        const auto ingestShared = [this, handOff, done](const ClipContent &content) {
            return std::function<void()>([this, content, handOff, done] {
                if (stopped_) {
                    done();
                    return;
                }
                enqueueIngest(content, CaptureMethod::manual, std::nullopt, true, std::nullopt, handOff);
            });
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
            return refusal(corruptText(name));
        // Untrimmed: a shared address followed by a line break stays text.
        return ingestShared(ClipboardReader::isSingleURL(text) ? ClipContent::link(text) : ClipContent::text(text));
    });
}

void LibraryStore::importLeftoverShares()
{
    const QString folder = handOffFolder();
    startImport([this, folder] {
        // Finished hand-off files only: temporaries are hidden ".part" names.
        const QFileInfoList files =
            QDir(folder).entryInfoList({QStringLiteral("*.trovellaimage"), QStringLiteral("*.trovellatext")},
                                       QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
        QList<QUrl> urls;
        for (const QFileInfo &file : files)
            urls << QUrl::fromLocalFile(folder + QLatin1Char('/') + file.fileName());
        return std::function<void()>([this, urls] {
            for (const QUrl &url : urls)
                importShare(url);
        });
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
