#include "ClipboardReader.h"

#include "Graphemes.h"
#include "OutsideFile.h"
#include "Pasteboard.h"
#include "WebAddress.h"

#include <QFileInfo>
#include <QUrl>

namespace ClipboardReader {

// A transfer stops past the fetcher's caps: they must leave room for
// everything these limits keep, white space trimmed from a string included.
static_assert(ClipboardFetcher::maxDataBytes > maxPictureBytes);
static_assert(ClipboardFetcher::maxTextBytes > maxStringUTF8Bytes);

namespace {

bool isRichTextFormat(const QString &f)
{
    return f == u"text/rtf" || f == u"application/rtf" || f == u"text/richtext";
}

// text/uri-list: one URI a line, CRLF or LF, "#" starts a comment.
QList<QUrl> uriList(const QByteArray &data)
{
    QList<QUrl> urls;
    for (QByteArray line : data.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        urls.append(QUrl::fromEncoded(line, QUrl::StrictMode));
    }
    return urls;
}

// The text of the URL type: a Mozilla URL (UTF-16, address then title) or
// a uri-list without files.
std::optional<QString> urlTypeString(const Pasteboard &pb, const QStringList &types)
{
    if (types.contains(PasteboardType::mozURL)) {
        if (const auto d = pb.data(PasteboardType::mozURL)) {
            QString s = QString::fromUtf16(reinterpret_cast<const char16_t *>(d->constData()), d->size() / 2);
            if (s.startsWith(QChar(0xFEFF)))
                s.remove(0, 1);
            return s.section(u'\n', 0, 0);
        }
    }
    if (types.contains(PasteboardType::uriList)) {
        if (const auto d = pb.data(PasteboardType::uriList)) {
            QByteArray s = *d;
            while (s.endsWith('\n') || s.endsWith('\r'))
                s.chop(1);
            return QString::fromUtf8(s);
        }
    }
    return std::nullopt;
}

std::optional<ClipContent> readFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Vector images are no pictures here.
    if (!OutsideFile::hasImageExtension(name) || OutsideFile::hasVectorImageExtension(name))
        return std::nullopt;
    OutsideFile::Result r = OutsideFile::read(path, maxImageFileBytes);
    if (r.status != OutsideFile::Status::ok)
        return std::nullopt;
    return ClipContent::image(std::move(r.bytes));
}

std::optional<ClipContent> readUnchecked(const Pasteboard &pb, bool images, bool links, bool text)
{
    const QStringList types = pb.formats();
    const QSet<QString> &veto = doNotKeep();
    bool hasImage = false, hasString = false, hasRichText = false;
    for (const QString &t : types) {
        if (veto.contains(t))
            return std::nullopt;
        hasImage = hasImage || t == PasteboardType::png || t == PasteboardType::tiff || t == PasteboardType::gif;
        hasString = hasString || PasteboardType::isPlainText(t);
        hasRichText = hasRichText || isRichTextFormat(t);
    }

    // Files first: whatever else is offered (the name as text, an icon)
    // is not looked at.
    if (types.contains(PasteboardType::uriList)) {
        QList<QUrl> files;
        if (const auto d = pb.data(PasteboardType::uriList))
            for (const QUrl &u : uriList(*d))
                if (u.isLocalFile())
                    files.append(u);
        if (!files.isEmpty()) {
            if (!images || files.size() != 1)
                return std::nullopt;
            return readFile(files.first().toLocalFile());
        }
    }

    if (hasImage && !hasRichText) {
        QString s;
        if ((links || text) && hasString)
            s = pb.text().value_or(QString()).trimmed();
        // A real text beats the picture; the picture's own address does not.
        if (s.isEmpty() || isSingleURL(s)) {
            if (!images)
                return std::nullopt;
            for (const QString &t : {PasteboardType::gif, PasteboardType::png, PasteboardType::tiff}) {
                if (!types.contains(t))
                    continue;
                auto d = pb.data(t);
                if (!d)
                    continue;
                if (d->size() > maxPictureBytes)
                    return std::nullopt;
                return ClipContent::image(std::move(*d));
            }
            return std::nullopt;
        }
    }

    if (links) {
        if (const auto u = urlTypeString(pb, types); u && isSingleURL(*u))
            return ClipContent::link(*u);
    }
    if (!(links || text) || !hasString)
        return std::nullopt;
    const auto raw = pb.text();
    if (!raw)
        return std::nullopt;
    const QString s = raw->trimmed();
    if (s.isEmpty() || s.toUtf8().size() > maxStringUTF8Bytes)
        return std::nullopt;
    if (isSingleURL(s)) {
        if (links)
            return ClipContent::link(s);
        return std::nullopt;
    }
    // A copy of up to 500,000 bytes is judged here on the UI thread: stop
    // at the second character rather than count them all.
    if (text && Graphemes::moreThan(s, 1))
        return ClipContent::text(s);
    return std::nullopt;
}

} // namespace

const QSet<QString> &doNotKeep()
{
    static const QSet<QString> set{
        QStringLiteral("org.nspasteboard.ConcealedType"),
        QStringLiteral("org.nspasteboard.TransientType"),
        QStringLiteral("org.nspasteboard.AutoGeneratedType"),
        QStringLiteral("com.agilebits.onepassword"),
        QStringLiteral("x-kde-passwordManagerHint"),
    };
    return set;
}

std::optional<ClipContent> read(const Pasteboard &pasteboard, bool images, bool links, bool text)
{
    // On X11 the count moves only when the event loop sees the owner change,
    // which the reads below never let it do: the server's owner tells.
    const qint64 before = pasteboard.changeCount();
    const quint32 ownerBefore = pasteboard.owner();
    auto content = readUnchecked(pasteboard, images, links, text);
    if (pasteboard.owner() != ownerBefore || pasteboard.changeCount() != before)
        return std::nullopt;
    return content;
}

bool isSingleURL(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c.isSpace())
            return false;
    const QUrl url(s, QUrl::StrictMode);
    return url.isValid() && isWebAddress(url);
}

} // namespace ClipboardReader
