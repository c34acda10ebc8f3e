#pragma once

#include <QByteArray>
#include <QString>

namespace Hashing {

// SHA-256 as 64 lowercase hexadecimal digits.
QString sha256(const QByteArray &bytes);
// SHA-256 of the text's UTF-8 bytes.
QString sha256(const QString &text);

} // namespace Hashing
