#pragma once

#include <QUrl>

// True when `url` is http or https and names a host: the only addresses the
// app fetches, keeps as links or hands to the browser.
inline bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}
