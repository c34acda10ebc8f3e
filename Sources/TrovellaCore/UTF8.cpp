/*
 * Finds where a byte array stops being well-formed UTF-8. Qt's validator settles valid input, and
 * only an array it rejects is decoded by hand to locate the offset.
 */
#include "UTF8.h"

qsizetype firstInvalidUTF8(const QByteArray &bytes)
{
    if (bytes.isValidUtf8())
        return -1;
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = data[i];
        int length = 0;
        char32_t minimum = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, value = lead & 0x07;
        } else {
            return i;
        }
        // A sequence cut off by the end of the data is reported at its lead byte.
        if (i + length > size)
            return i;
        for (int k = 1; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                return i;
            value = (value << 6) | (data[i + k] & 0x3F);
        }
        // E2 82 AC decodes to 0x20AC, above the three-byte minimum 0x800, and passes. C0 80
        // decodes to 0, below the two-byte minimum 0x80, so it is overlong.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return i;
        i += length;
    }
    return -1;
}
