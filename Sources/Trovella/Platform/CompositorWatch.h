#pragma once

#include <QObject>

#include <memory>

// Whether a compositing manager runs, so that a window's transparent pixels
// show what lies behind it.
class CompositorWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True while a compositing manager runs on the app's screen.
    virtual bool isActive() const = 0;

    // The X11 watch when the session runs on X11, else the null one.
    static std::unique_ptr<CompositorWatch> create(QObject *parent = nullptr);

signals:
    // A compositing manager started or stopped.
    void activeChanged(bool active);
};
