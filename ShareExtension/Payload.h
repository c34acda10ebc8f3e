#pragma once

#include "ShareRequest.h"

#include <QByteArray>

// The bytes of one share and the extension that says what they are.
struct Payload {
    QByteArray bytes;
    QByteArray extension;   // "trovellaimage" or "trovellatext"
};

// A hand-off file holds 1 to 59,999,999 bytes.
inline constexpr qint64 maxPayloadSize = 59'999'999;

// Turns the one attachment into a payload. Throws ShareError.
Payload loadPayload(const ShareRequest::Attachment &attachment);
