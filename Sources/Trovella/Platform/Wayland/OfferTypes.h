#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// How the MIME types a Wayland selection offers map to the clipboard
// formats the capture code reads. Xwayland and toolkits also offer X11
// target names for text ("UTF8_STRING", "STRING", "TEXT").
namespace OfferTypes {

// The mark our own copies carry, so the selection they become is known as
// ours on any connection.
inline const QString ownCopy = QStringLiteral("application/x-org.trovella.Trovella-own-copy");

// The formats on offer: MIME types as they are, X11 text names as
// "text/plain"; in the order offered, each once.
QStringList formats(const QStringList &offered);

// The offered type to ask for `format`; nothing when it is not on offer.
// Plain text is asked for in the type that carries it best (textType).
std::optional<QString> sourceFor(const QString &format, const QStringList &offered);

// The offered type that carries plain text best: UTF-8 first, then plain
// "text/plain" (UTF-8 on Wayland), then the X11 names, then another
// charset we can decode.
std::optional<QString> textType(const QStringList &offered);

// The text of `bytes` received as `type` (one textType() chose).
QString decodeText(const QByteArray &bytes, const QString &type);

// The selection is one of our own copies.
bool isOwnCopy(const QStringList &offered);

} // namespace OfferTypes
