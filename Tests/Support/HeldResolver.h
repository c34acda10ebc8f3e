#pragma once

#include "DesktopAppResolver.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <mutex>

// For tests: a slow window resolver. Each call waits until the test opens
// it, then resolves as the desktop does; it records whether a call ran on
// the UI thread, and such a call does not wait, as nothing could open it.
class HeldResolver {
public:
    RunningApplication resolve(const DesktopAppResolver::WindowHints &hints)
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            std::lock_guard lock(mutex_);
            onUIThread_ = true;
        } else {
            std::unique_lock lock(mutex_);
            ++held_;
            wake_.wait(lock, [this] { return open_; });
            --held_;
        }
        return DesktopAppResolver::shared().resolve(hints);
    }

    // Calls waiting now.
    int held() const
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    bool ranOnUIThread() const
    {
        std::lock_guard lock(mutex_);
        return onUIThread_;
    }
    // Lets the waiting calls and every later one through.
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        wake_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    int held_ = 0;
    bool open_ = false;
    bool onUIThread_ = false;
};
