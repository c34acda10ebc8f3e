#include "X11ClipboardFetcher.h"

#include "X11SelectionPasteboard.h"

#include <QGuiApplication>

std::unique_ptr<X11ClipboardFetcher> X11ClipboardFetcher::create(QObject *parent)
{
    if (!qGuiApp || !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return nullptr;
    auto x = X11SelectionConnection::open();
    if (!x)
        return nullptr;
    std::unique_ptr<X11ClipboardFetcher> fetcher(new X11ClipboardFetcher(std::move(x), parent));
    if (fetcher->wakeFd() < 0)
        return nullptr;
    return fetcher;
}

X11ClipboardFetcher::X11ClipboardFetcher(std::unique_ptr<X11SelectionConnection> x, QObject *parent)
    : ThreadedClipboardFetcher(parent), x_(std::move(x))
{
}

X11ClipboardFetcher::~X11ClipboardFetcher()
{
    // The connection must not be in use once it goes.
    stop();
}

std::optional<ClipContent> X11ClipboardFetcher::readOnThread(const Read &read)
{
    X11SelectionPasteboard view(*x_, QDeadlineTimer(readTimeoutMs), wakeFd(), stopFlag());
    std::optional<ClipContent> result = read(view);
    if (view.failed())
        result.reset();
    return result;
}
