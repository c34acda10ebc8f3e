/*
 * Calls the thumbnail function of a shared library that is loaded at run time. The lookup happens
 * once and its outcome is kept, so a failed load is not tried again. The library is never closed,
 * which keeps the function pointer valid.
 */
#include "PictureShrinker.h"

#include <dlfcn.h>

namespace {

using Thumbnail = bool (*)(const QByteArray *, int, double, QByteArray *);

// Found through the executable's run path, lib/trovella beside its bin/.
Thumbnail thumbnailFunction()
{
    static const Thumbnail function = []() -> Thumbnail {
        void *module = ::dlopen("libtrovella-imagetools.so", RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return nullptr;
        // dlsym() knows no types: the exported function must match the Thumbnail signature
        // exactly.
        return reinterpret_cast<Thumbnail>(::dlsym(module, "trovellaJpegThumbnail"));
    }();
    return function;
}

} // namespace

std::optional<QByteArray> PictureShrinker::jpegThumbnail(const QByteArray &data, int maxPixel, double quality)
{
    const Thumbnail thumbnail = thumbnailFunction();
    QByteArray jpeg;
    if (!thumbnail || !thumbnail(&data, maxPixel, quality, &jpeg))
        return std::nullopt;
    return jpeg;
}
