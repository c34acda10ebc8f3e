#include "SystemError.h"

#include <string.h>

namespace {

// strerror_r comes in two forms: GNU returns the text, POSIX fills the buffer.
[[maybe_unused]] const char *pick(const char *text, const char *)
{
    return text;
}

[[maybe_unused]] const char *pick(int result, const char *buffer)
{
    return result == 0 ? buffer : nullptr;
}

} // namespace

QString systemErrorText(int error)
{
    char buffer[256] = {};
    const char *text = pick(strerror_r(error, buffer, sizeof buffer), buffer);
    if (!text || !*text)
        return QStringLiteral("Unknown error %1").arg(error);
    return QString::fromLocal8Bit(text);
}
