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
    ingest(*content, CaptureMethod::manual, std::nullopt, true);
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
    QStringList rejected;
    bool imported = false;
    for (const QUrl &url : urls) {
        const QString name = url.fileName();
        if (!OutsideFile::hasImageExtension(name))
            continue;  // not an image type: skipped, not rejected
        if (!url.isLocalFile()) {
            rejected << name;
            continue;
        }
        OutsideFile::Result file = OutsideFile::read(url.toLocalFile(), maxImportBytes);
        if (file.status != OutsideFile::Status::ok || ImageTools::pixelSize(file.bytes).width() <= 0) {
            rejected << name;  // unreadable, too large, undecodable or vector
            continue;
        }
        ingest(ClipContent::image(std::move(file.bytes)), CaptureMethod::manual, std::nullopt, true, titleFor(name));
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
    const QString more = rejected.size() > 3 ? QStringLiteral(" and %1 more").arg(rejected.size() - 3) : QString();
    setErrorMessage(QStringLiteral("Trovella could not read ") + joinedList(names) + more
                    + QStringLiteral(" as an image. Files over 60 MB and vector images are not supported."));
}

void LibraryStore::importShare(const QUrl &url)
{
    const QString what = QStringLiteral("read the shared item");
    const QString name = url.fileName();
    if (!url.isLocalFile()) {
        report(what, unreadableText(name, QStringLiteral("It is not a local file.")));
        return;
    }
    // Hand-off files are regular files; anything else has no size to read.
    OutsideFile::Result file = OutsideFile::read(url.toLocalFile(), maxShareBytes);
    switch (file.status) {
    case OutsideFile::Status::failed:
        report(what, unreadableText(name, file.error));
        return;
    case OutsideFile::Status::notRegular:
    case OutsideFile::Status::tooLarge:
        report(what, tooLargeText(name));
        return;
    case OutsideFile::Status::ok:
        break;
    }
    if (file.bytes.isEmpty()) {
        report(what, tooLargeText(name));
        return;
    }

    if (url.path().endsWith(QLatin1String(".trovellaimage"))) {
        // The ingest converts and checks the bytes.
        ingest(ClipContent::image(std::move(file.bytes)), CaptureMethod::manual, std::nullopt, true);
        return;
    }
    // Invalid sequences decode to U+FFFD and do not survive the way back
    // (a leading byte-order mark is dropped by the decoder).
    const QByteArray body = file.bytes.startsWith("\xEF\xBB\xBF") ? file.bytes.mid(3) : file.bytes;
    const QString text = QString::fromUtf8(body);
    if (text.toUtf8() != body) {
        report(what, corruptText(name));
        return;
    }
    // Untrimmed: a shared address followed by a line break stays text.
    ingest(ClipboardReader::isSingleURL(text) ? ClipContent::link(text) : ClipContent::text(text),
           CaptureMethod::manual, std::nullopt, true);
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
                        self->ingest(ClipContent::link(s), CaptureMethod::manual, std::nullopt, true);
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
                    self->ingest(ClipboardReader::isSingleURL(s) ? ClipContent::link(s) : ClipContent::text(s),
                                 CaptureMethod::manual, std::nullopt, true);
                },
                Qt::QueuedConnection);
        }
    }
    return accepted;
}
