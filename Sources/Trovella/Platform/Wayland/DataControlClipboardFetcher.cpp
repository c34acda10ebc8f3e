/*
 * Gives each read a view over one snapshot of the selection, whose number and types are taken
 * together. Transfers are requested under the snapshot's number, while the view's change count
 * asks the session afresh, so a reader can notice that the selection was replaced meanwhile.
 */
#include "DataControlClipboardFetcher.h"

#include "DataControlPasteboard.h"
#include "WaylandSession.h"

#include <QDeadlineTimer>

#include <algorithm>

std::unique_ptr<DataControlClipboardFetcher> DataControlClipboardFetcher::create(QObject *parent)
{
    WaylandSession *session = WaylandSession::shared();
    if (!session || !session->hasDataControl())
        return nullptr;
    return std::make_unique<DataControlClipboardFetcher>(*session, parent);
}

DataControlClipboardFetcher::DataControlClipboardFetcher(WaylandSession &session, QObject *parent)
    : ThreadedClipboardFetcher(parent), session_(session)
{
}

DataControlClipboardFetcher::~DataControlClipboardFetcher()
{
    // The thread may still be inside readOnThread(), so it has to be joined while this class's
    // part of the object exists; the base destructor's own stop() would come too late.
    stop();
}

std::optional<ClipContent> DataControlClipboardFetcher::readOnThread(const Read &read)
{
    const QDeadlineTimer deadline(readTimeoutMs);
    const WaylandSession::Selection selection = session_.selection();
    const WaylandSession &session = session_;
    const int cancelFd = wakeFd();
    DataControlPasteboard view(
        selection.types,
        [&](const QString &type, qint64 maxBytes) -> std::optional<QByteArray> {
            // A transfer gets its own limit or what is left of the whole read, whichever is less:
            // 1000 ms with 4000 left, 300 ms with 300 left.
            const int timeout = int(std::min<qint64>(requestTimeoutMs, deadline.remainingTime()));
            if (timeout <= 0 || stopping())
                return std::nullopt;
            return session.receive(selection.serial, type, maxBytes, timeout, cancelFd);
        },
        [&session] { return session.selectionSerial(); }, maxTextBytes, maxDataBytes);
    std::optional<ClipContent> result = read(view);
    if (view.failed())
        result.reset();
    return result;
}
