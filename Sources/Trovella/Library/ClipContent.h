#pragma once

#include <QByteArray>
#include <QString>

// One captured payload: image file bytes, a text, or a text holding one web
// address. The kinds come in the order of ItemKind.
class ClipContent {
public:
    enum class Kind { image, text, link };

    static ClipContent image(QByteArray bytes) { return ClipContent(Kind::image, std::move(bytes), {}); }
    static ClipContent text(QString text) { return ClipContent(Kind::text, {}, std::move(text)); }
    static ClipContent link(QString url) { return ClipContent(Kind::link, {}, std::move(url)); }

    Kind kind() const { return kind_; }
    // The image bytes; empty for text and links.
    const QByteArray &bytes() const { return bytes_; }
    // The text or the link; empty for images.
    const QString &string() const { return string_; }

    bool operator==(const ClipContent &) const = default;

private:
    ClipContent(Kind kind, QByteArray bytes, QString string)
        : kind_(kind), bytes_(std::move(bytes)), string_(std::move(string))
    {
    }

    Kind kind_;
    QByteArray bytes_;
    QString string_;
};
