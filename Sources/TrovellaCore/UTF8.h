#pragma once

#include <QByteArray>

// The offset of the first byte that does not begin a well-formed UTF-8
// sequence (an overlong form, a surrogate or a code point past U+10FFFF is
// not well formed), or -1 when every byte does.
qsizetype firstInvalidUTF8(const QByteArray &bytes);
