/*
 * Translates between the type names a selection offers and the formats the capture code asks for,
 * and decodes received text. formats() folds the X11 text names into "text/plain", and sourceFor()
 * goes the other way by letting textType() pick the concrete offered type. That same type has to
 * be passed to decodeText(), because it decides the charset. The functions keep no state.
 */
#include "OfferTypes.h"

#include <QStringDecoder>

namespace OfferTypes {

namespace {

bool isX11TextName(const QString &t)
{
    return t == u"UTF8_STRING" || t == u"STRING" || t == u"TEXT";
}

// The charset parameter of a text/plain type, lower case; empty when none.
QString charsetOf(const QString &type)
{
    const QStringList parts = type.split(u';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString p = parts.at(i).trimmed();
        if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
            QString v = p.mid(8).trimmed().toLower();
            // For text/plain; charset="UTF-8" the value is "utf-8" in quotes here and loses them.
            // The size check keeps a lone quote from counting as both the opening and the closing
            // one.
            if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
                v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

bool isPlainTextType(const QString &t)
{
    // The semicolon keeps out longer subtypes that merely begin with the same letters.
    return t == u"text/plain" || t.startsWith(QLatin1String("text/plain;"));
}

bool isUtf8(const QString &charset)
{
    return charset == u"utf-8" || charset == u"utf8";
}

} // namespace

QStringList formats(const QStringList &offered)
{
    QStringList out;
    for (const QString &t : offered) {
        // UTF8_STRING, text/html, STRING become text/plain, text/html: the second text name is a
        // duplicate by then. A type with parameters stays as offered.
        const QString f = isX11TextName(t) ? QStringLiteral("text/plain") : t;
        if (!out.contains(f))
            out.append(f);
    }
    return out;
}

std::optional<QString> textType(const QStringList &offered)
{
    for (const QString &t : offered)
        if (isPlainTextType(t) && isUtf8(charsetOf(t)))
            return t;
    // Here the order of this list decides, not the order of the offer: with STRING and TEXT both
    // offered, TEXT wins.
    for (const QString &name : {QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain"), QStringLiteral("TEXT"),
                                QStringLiteral("STRING")})
        if (offered.contains(name))
            return name;
    for (const QString &t : offered) {
        if (!isPlainTextType(t))
            continue;
        const QString charset = charsetOf(t);
        // A charset Qt has no decoder for is passed over, since its bytes could not be turned into
        // text.
        if (!charset.isEmpty() && QStringDecoder(charset.toLatin1().constData()).isValid())
            return t;
    }
    return std::nullopt;
}

std::optional<QString> sourceFor(const QString &format, const QStringList &offered)
{
    if (format == u"text/plain")
        return textType(offered);
    if (offered.contains(format))
        return format;
    return std::nullopt;
}

QString decodeText(const QByteArray &bytes, const QString &type)
{
    // The X11 STRING target is Latin-1: a byte 0xE9 is é here but would be malformed as UTF-8.
    if (type == u"STRING")
        return QString::fromLatin1(bytes);
    if (type == u"UTF8_STRING" || type == u"TEXT" || type == u"text/plain")
        return QString::fromUtf8(bytes);
    const QString charset = charsetOf(type);
    if (charset.isEmpty() || isUtf8(charset))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

bool isOwnCopy(const QStringList &offered)
{
    return offered.contains(ownCopy);
}

} // namespace OfferTypes
