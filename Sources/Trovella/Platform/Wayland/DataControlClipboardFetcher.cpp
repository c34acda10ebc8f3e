#include "DataControlClipboardFetcher.h"

#include "DataControlPasteboard.h"
#include "WaylandSession.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <sys/eventfd.h>
#include <unistd.h>

std::unique_ptr<DataControlClipboardFetcher> DataControlClipboardFetcher::create(QObject *parent)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return nullptr;
    WaylandSession *session = WaylandSession::shared();
    if (!session || !session->hasDataControl())
        return nullptr;
    return std::make_unique<DataControlClipboardFetcher>(*session, parent);
}

DataControlClipboardFetcher::DataControlClipboardFetcher(WaylandSession &session, QObject *parent)
    : ClipboardFetcher(parent), session_(session), cancelFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      worker_(new QObject)
{
    thread_.setObjectName(QStringLiteral("trovella.clipboard"));
    worker_->moveToThread(&thread_);
    thread_.start();
}

DataControlClipboardFetcher::~DataControlClipboardFetcher()
{
    stop_ = true;
    const uint64_t one = 1;
    if (cancelFd_ >= 0)
        [[maybe_unused]] const ssize_t written = ::write(cancelFd_, &one, sizeof one);
    thread_.quit();
    thread_.wait();
    delete worker_;
    if (cancelFd_ >= 0)
        ::close(cancelFd_);
}

void DataControlClipboardFetcher::fetch(Read read, QObject *context, Done done)
{
    QMetaObject::invokeMethod(
        worker_,
        [this, read = std::move(read), context = QPointer<QObject>(context), done = std::move(done)]() mutable {
            if (stop_)
                return;
            std::optional<ClipContent> result;
            {
                const QDeadlineTimer deadline(readTimeoutMs);
                const WaylandSession::Selection selection = session_.selection();
                const WaylandSession &session = session_;
                const int cancelFd = cancelFd_;
                DataControlPasteboard view(
                    selection.types,
                    [&](const QString &type, qint64 maxBytes) -> std::optional<QByteArray> {
                        const int timeout = int(std::min<qint64>(requestTimeoutMs, deadline.remainingTime()));
                        if (timeout <= 0 || stop_)
                            return std::nullopt;
                        return session.receive(selection.serial, type, maxBytes, timeout, cancelFd);
                    },
                    [&session] { return session.selectionSerial(); }, maxTextBytes, maxDataBytes);
                result = read(view);
                // Whatever a failed read found is partial or stale.
                if (view.failed())
                    result.reset();
            }
            // Through this object, which outlives the thread: context is
            // only looked at on the thread that may delete it.
            QMetaObject::invokeMethod(
                this,
                [context, done = std::move(done), result = std::move(result)]() mutable {
                    if (context)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}
