#pragma once

#include "Connector.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

class QXmlStreamAttributes;

// Turns an RSS 0.9x/2.0, RSS 1.0 (RDF) or Atom document into entries. Element
// names are taken as written (no namespace processing) and compared in lower
// case. A document that breaks off or turns malformed keeps what came before.
class FeedParser {
public:
    // `base`: the address the feed was fetched from; entry links resolve against it.
    explicit FeedParser(QUrl base);

    // Reads the whole document, fed to the XML reader in chunks.
    void parse(const QByteArray &document);

    // Events of the XML reader; `parse` calls them.
    void startElement(const QString &name, const QXmlStreamAttributes &attributes);
    void characters(QStringView text);
    void endElement(const QString &name);

    const QString &title() const { return title_; }
    const QList<RemoteItem> &entries() const { return entries_; }
    bool isFeed() const { return isFeed_; }

private:
    void finishEntry();

    QString title_;
    QList<RemoteItem> entries_;
    QUrl base_;
    bool isFeed_ = false;
    int depth_ = 0;
    std::optional<int> entryDepth_;
    QString text_;
    QMap<QString, QString> fields_;
    bool guidIsPermalink_ = true;
};
