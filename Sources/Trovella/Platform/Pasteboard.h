#pragma once

#include "ClipboardFetcher.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ClipboardChangeCounter;
class QClipboard;
class QMimeData;

// The clipboard as the capture code sees it: a change count, the formats on
// offer and their data. The system clipboard in the app; a fake in tests.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Grows each time the content changes, whoever changed it.
    virtual qint64 changeCount() const = 0;
    // The clipboard's owner as the display server reports it at this moment;
    // 0 where it cannot be asked. A new owner between two calls means the
    // content changed, even before changeCount() has moved.
    virtual quint32 owner() const { return 0; }
    // MIME types and other target names on offer ("text/plain",
    // "x-kde-passwordManagerHint", …); empty when nothing is on it.
    virtual QStringList formats() const = 0;
    // The bytes offered for one format; nothing when it is not on offer.
    virtual std::optional<QByteArray> data(const QString &format) const = 0;
    // The plain text, decoded from whichever charset it is offered in.
    virtual std::optional<QString> text() const = 0;
    // Whether copies made in other applications can be seen in this
    // session; where not, copied items are not captured.
    virtual bool watchable() const { return true; }
    // True while the content on it was written by this process.
    virtual bool ownsContent() const = 0;
    // Replaces the content; takes ownership of data.
    virtual void setMimeData(QMimeData *data) = 0;

    // Runs read over the content without holding up the UI thread where the
    // platform allows; done gets the result by a queued call
    // (ClipboardFetcher::fetch). Here: read at once, on this thread.
    virtual void fetch(ClipboardFetcher::Read read, QObject *context, ClipboardFetcher::Done done) const;

    // The system clipboard of the process (or what a test installed).
    static Pasteboard &general();
    // Installs p as the general pasteboard; nullptr goes back to the system
    // one. The caller keeps ownership.
    static void setGeneral(Pasteboard *p);

signals:
    // The display server told of new content; changeCount() has moved.
    // Not every platform tells: polling the count stays the fallback.
    void changeAnnounced();
};

// The clipboard formats the capture code reads and writes.
namespace PasteboardType {
inline const QString png = QStringLiteral("image/png");
inline const QString tiff = QStringLiteral("image/tiff");
inline const QString gif = QStringLiteral("image/gif");
inline const QString uriList = QStringLiteral("text/uri-list");
inline const QString mozURL = QStringLiteral("text/x-moz-url");
// "text/plain", with or without a charset.
inline bool isPlainText(const QString &format)
{
    return format == u"text/plain" || format.startsWith(u"text/plain;");
}
} // namespace PasteboardType

// QClipboard's Clipboard mode with a change counter beside it; reads for
// capture go through a fetcher of the display server's own.
class SystemPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    SystemPasteboard(QClipboard *clipboard, std::unique_ptr<ClipboardChangeCounter> counter, QObject *parent = nullptr);
    ~SystemPasteboard() override;

    qint64 changeCount() const override;
    quint32 owner() const override;
    bool watchable() const override;
    QStringList formats() const override;
    std::optional<QByteArray> data(const QString &format) const override;
    std::optional<QString> text() const override;
    bool ownsContent() const override;
    void setMimeData(QMimeData *data) override;
    void fetch(ClipboardFetcher::Read read, QObject *context, ClipboardFetcher::Done done) const override;

private:
    QClipboard *clipboard_;
    std::unique_ptr<ClipboardChangeCounter> counter_;
    std::unique_ptr<ClipboardFetcher> fetcher_;
};
