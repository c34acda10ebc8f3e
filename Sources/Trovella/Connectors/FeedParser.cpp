#include "FeedParser.h"

#include "ConnectorDates.h"
#include "HTMLEntities.h"
#include "UTF8.h"
#include "WebAddress.h"

#include <QXmlStreamReader>

namespace {

// Feeds use HTML's named characters (&nbsp;, &eacute;) without declaring them.
class HTMLEntityResolver : public QXmlStreamEntityResolver {
public:
    QString resolveUndeclaredEntity(const QString &name) override
    {
        return HTMLEntities::character(name).value_or(QString());
    }
};

bool isXMLSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool hasUTF16Or32Mark(const QByteArray &bytes)
{
    return bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE");
}

// The encoding the XML declaration names, or an empty array. `end` receives the
// offset just past the declaration (0 when there is none).
QByteArray declaredEncoding(const QByteArray &bytes, qsizetype &end)
{
    end = 0;
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype close = bytes.indexOf("?>");
    if (close < 0)
        return {};
    end = close + 2;
    const QByteArray declaration = bytes.left(close);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    at += 8;
    while (at < declaration.size() && (isXMLSpace(declaration[at]) || declaration[at] == '='))
        ++at;
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const qsizetype valueEnd = declaration.indexOf(declaration[at], at + 1);
    return valueEnd < 0 ? QByteArray() : declaration.mid(at + 1, valueEnd - at - 1);
}

// What the XML reader can take: no white space before the declaration (the
// reader refuses it); a UTF-8 document cut just before its first malformed
// byte, since the reader drops the entries of the whole block it was decoding
// when it meets one; and a document that declares no encoding and is not
// UTF-8 read as Windows-1252, the superset of Latin-1 that such sites mean.
QByteArray prepared(const QByteArray &document)
{
    if (hasUTF16Or32Mark(document))
        return document;
    const bool utf8Mark = document.startsWith("\xEF\xBB\xBF");
    qsizetype start = utf8Mark ? 3 : 0;
    while (start < document.size() && isXMLSpace(document[start]))
        ++start;
    QByteArray bytes = document.mid(start);

    qsizetype declarationEnd = 0;
    const QByteArray encoding = declaredEncoding(bytes, declarationEnd).toLower();
    if (encoding.isEmpty() && !utf8Mark && !bytes.isValidUtf8())
        return QByteArray(R"(<?xml version="1.0" encoding="windows-1252"?>)") + bytes.mid(declarationEnd);
    if (encoding.isEmpty() || encoding == "utf-8" || encoding == "utf8") {
        const qsizetype invalid = firstInvalidUTF8(bytes);
        if (invalid >= 0)
            bytes.truncate(invalid);
    }
    return bytes;
}

bool isFeedRoot(const QString &name)
{
    return name == u"rss" || name == u"feed" || name == u"rdf:rdf";
}

} // namespace

FeedParser::FeedParser(QUrl base) : base_(std::move(base)) {}

void FeedParser::parse(const QByteArray &document)
{
    constexpr qsizetype chunk = 64 * 1024;
    const QByteArray bytes = prepared(document);
    HTMLEntityResolver resolver;
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    reader.setEntityResolver(&resolver);
    qsizetype fed = 0;

    for (;;) {
        const auto token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::StartElement:
            startElement(reader.qualifiedName().toString(), reader.attributes());
            // Nothing of a document that is not a feed is read.
            if (depth_ == 1 && !isFeed_)
                return;
            break;
        case QXmlStreamReader::EndElement:
            endElement(reader.qualifiedName().toString());
            break;
        case QXmlStreamReader::Characters:
            characters(reader.text());
            break;
        case QXmlStreamReader::EntityReference:
            // Reported when a document type names an external definition.
            if (const auto character = HTMLEntities::character(reader.name()))
                characters(*character);
            break;
        default:
            break;
        }
        if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && fed < bytes.size()) {
            reader.addData(bytes.mid(fed, chunk));
            fed += chunk;
            continue;
        }
        if (reader.atEnd() || reader.hasError()) {
            // An entry the fault broke into keeps the fields it completed
            // (an entity expanding past the limit inside its description
            // leaves its link and title whole).
            if (isFeed_ && entryDepth_) {
                finishEntry();
                entryDepth_.reset();
            }
            return;
        }
    }
}

void FeedParser::startElement(const QString &name, const QXmlStreamAttributes &attributes)
{
    ++depth_;
    text_.clear();
    const QString n = name.toLower();
    if (depth_ == 1)
        isFeed_ = isFeedRoot(n);
    if (!isFeed_)
        return;
    if (!entryDepth_) {
        if (n == u"item" || n == u"entry") {
            entryDepth_ = depth_;
            fields_.clear();
            guidIsPermalink_ = true;
        }
        return;
    }
    if (depth_ != *entryDepth_ + 1)
        return;
    if (n == u"link" && attributes.hasAttribute(QStringLiteral("href"))) {
        const QString rel = attributes.hasAttribute(QStringLiteral("rel"))
                                ? attributes.value(QStringLiteral("rel")).toString()
                                : QStringLiteral("alternate");
        if (rel == u"alternate" || !fields_.contains(QStringLiteral("link")))
            fields_.insert(QStringLiteral("link"), attributes.value(QStringLiteral("href")).toString());
    } else if (n == u"guid") {
        guidIsPermalink_ = true;
        for (const auto &attribute : attributes) {
            if (attribute.qualifiedName().toString().toLower() == u"ispermalink") {
                QString value = attribute.value().toString();
                while (!value.isEmpty() && (value.front() == u' ' || value.front() == u'\t'))
                    value.remove(0, 1);
                while (!value.isEmpty() && (value.back() == u' ' || value.back() == u'\t'))
                    value.chop(1);
                if (value.toLower() == u"false")
                    guidIsPermalink_ = false;
            }
        }
    }
}

void FeedParser::characters(QStringView text)
{
    text_ += text;
}

void FeedParser::endElement(const QString &name)
{
    if (isFeed_) {
        const QString n = name.toLower();
        const QString v = text_.trimmed();
        text_.clear();
        if (entryDepth_) {
            if (depth_ == *entryDepth_) {
                finishEntry();
                entryDepth_.reset();
            } else if (depth_ == *entryDepth_ + 1 && !v.isEmpty()) {
                if (n == u"title" || n == u"guid" || n == u"id")
                    fields_.insert(n, v);
                else if (n == u"link" && !fields_.contains(QStringLiteral("link")))
                    fields_.insert(n, v);
                else if (n == u"pubdate" || n == u"published" || n == u"dc:date")
                    fields_.insert(QStringLiteral("date"), v);
                else if (n == u"updated" && !fields_.contains(QStringLiteral("date")))
                    fields_.insert(QStringLiteral("date"), v);
            }
        } else if (n == u"title" && title_.isEmpty() && depth_ <= 3) {
            title_ = v;
        }
    }
    --depth_;
}

void FeedParser::finishEntry()
{
    QString raw;
    if (fields_.contains(QStringLiteral("link")))
        raw = fields_.value(QStringLiteral("link"));
    else if (guidIsPermalink_)
        raw = fields_.value(QStringLiteral("guid"));
    if (raw.isEmpty())
        return;
    const QUrl relative(raw);
    if (!relative.isValid())
        return;
    const QUrl address = base_.resolved(relative);
    // "http:" or "https://" alone names no site and could never be opened.
    if (!isWebAddress(address))
        return;

    const QString text = address.toString(QUrl::FullyEncoded);
    RemoteItem item;
    item.key = fields_.value(QStringLiteral("guid"), fields_.value(QStringLiteral("id"), text));
    item.content = {RemoteItem::Content::link, text};
    if (fields_.contains(QStringLiteral("title")))
        item.title = fields_.value(QStringLiteral("title"));
    item.date = ConnectorDates::parse(fields_.contains(QStringLiteral("date"))
                                          ? std::optional<QString>(fields_.value(QStringLiteral("date")))
                                          : std::nullopt);
    entries_.append(item);
}
