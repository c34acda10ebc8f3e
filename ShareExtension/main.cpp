// trovella-share: hands one image, link or text to the Trovella app through
// a hand-off file, then starts the app with that file.

#include "AppLauncher.h"
#include "HandOffFolder.h"
#include "Payload.h"
#include "ShareError.h"
#include "ShareRequest.h"

#include <cstdio>
#include <exception>

namespace {

void share(int argc, char **argv)
{
    const ShareRequest request = ShareRequest::parse(argc, argv);
    if (request.help) {
        std::printf("%s\n", shareUsage);
        return;
    }
    if (request.attachments.isEmpty())
        throw ShareError(ShareStatus::NothingToShare,
                         QStringLiteral("nothing to share (%1)").arg(QLatin1String(shareUsage)));
    if (request.attachments.size() > 1)
        throw ShareError(ShareStatus::TooManyItems, QStringLiteral("only one item can be shared at a time"));

    const Payload payload = loadPayload(request.attachments.first());

    HandOffFolder folder;
    // Pruning comes first, so the new file is never pruned by its own share.
    folder.prune();
    const QByteArray file = folder.write(payload);
    try {
        startApp(appNextToSelf(), file);
    } catch (const ShareError &) {
        folder.remove(file);
        throw;
    }
}

} // namespace

int main(int argc, char **argv)
{
    try {
        share(argc, argv);
    } catch (const ShareError &error) {
        std::fprintf(stderr, "trovella-share: %s\n", error.what());
        return int(error.status());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "trovella-share: %s\n", error.what());
        return int(ShareStatus::Failed);
    } catch (...) {
        std::fprintf(stderr, "trovella-share: the share failed\n");
        return int(ShareStatus::Failed);
    }
    return int(ShareStatus::Shared);
}
