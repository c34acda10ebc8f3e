#include "PictureShrinker.h"

#include <QByteArray>

#include <climits>

#include <dlfcn.h>
#include <unistd.h>

namespace {

using Thumbnail = bool (*)(const QByteArray *, int, double, QByteArray *);
using Decodes = bool (*)(const QByteArray *);

// By its absolute path, TROVELLA_MODULE_SUBDIR beside the executable's
// folder (lib/trovella beside bin/, in the build as when installed): a
// dlopen by bare name depends on the run path, which sanitizers' wrappers
// of dlopen do not see.
void *module()
{
    static void *handle = []() -> void * {
        char executable[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
        if (n <= 0)
            return nullptr;
        QByteArray path(executable, n);
        path.truncate(path.lastIndexOf('/') + 1);
        path += "../" TROVELLA_MODULE_SUBDIR "/libtrovella-imagetools.so";
        return ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    }();
    return handle;
}

template <class Function>
Function function(const char *name)
{
    void *handle = module();
    return handle ? reinterpret_cast<Function>(::dlsym(handle, name)) : nullptr;
}

} // namespace

std::optional<QByteArray> PictureShrinker::jpegThumbnail(const QByteArray &data, int maxPixel, double quality)
{
    static const Thumbnail thumbnail = function<Thumbnail>("trovellaJpegThumbnail");
    QByteArray jpeg;
    if (!thumbnail || !thumbnail(&data, maxPixel, quality, &jpeg))
        return std::nullopt;
    return jpeg;
}

bool PictureShrinker::decodes(const QByteArray &data)
{
    static const Decodes check = function<Decodes>("trovellaImageDecodes");
    return check && check(&data);
}
