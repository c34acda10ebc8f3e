/*
 * Computes SHA-256 digests as hex text, with strings encoded to UTF-8 first.
 */
#include "Hashing.h"

#include <QCryptographicHash>

QString Hashing::sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString Hashing::sha256(const QString &text)
{
    return sha256(text.toUtf8());
}
