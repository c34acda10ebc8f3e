#include "X11ClipboardFetcher.h"

#include "X11SelectionPasteboard.h"

#include <QGuiApplication>
#include <QPointer>

#include <sys/eventfd.h>
#include <unistd.h>

std::unique_ptr<X11ClipboardFetcher> X11ClipboardFetcher::create(QObject *parent)
{
    if (!qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return nullptr;
    auto x = X11SelectionConnection::open();
    if (!x)
        return nullptr;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return nullptr;
    return std::unique_ptr<X11ClipboardFetcher>(new X11ClipboardFetcher(std::move(x), wakeFd, parent));
}

X11ClipboardFetcher::X11ClipboardFetcher(std::unique_ptr<X11SelectionConnection> x, int wakeFd, QObject *parent)
    : ClipboardFetcher(parent), x_(std::move(x)), wakeFd_(wakeFd), worker_(new QObject)
{
    thread_.setObjectName(QStringLiteral("trovella.clipboard"));
    worker_->moveToThread(&thread_);
    thread_.start();
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &X11ClipboardFetcher::stop);
}

X11ClipboardFetcher::~X11ClipboardFetcher()
{
    stop();
    delete worker_;
    ::close(wakeFd_);
}

void X11ClipboardFetcher::stop()
{
    stop_ = true;
    // Wakes a wait for the owner at once.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    thread_.quit();
    thread_.wait();
}

void X11ClipboardFetcher::fetch(Read read, QObject *context, Done done)
{
    QMetaObject::invokeMethod(
        worker_,
        [this, read = std::move(read), context = QPointer<QObject>(context), done = std::move(done)]() mutable {
            if (stop_)
                return;
            std::optional<ClipContent> result;
            {
                X11SelectionPasteboard view(*x_, QDeadlineTimer(readTimeoutMs), wakeFd_, stop_);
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
