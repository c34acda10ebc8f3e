#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

// A ring in the window's tint around the control that took keyboard focus
// from the keyboard (Tab, Shift+Tab, a shortcut); text fields show their
// caret instead. One for the whole app.
class FocusRing : public QObject {
    Q_OBJECT
public:
    // Installs the app's ring once; later calls do nothing.
    static void install();
    // The control the ring is around, if any.
    static QWidget *target();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusRing();
    void follow(QWidget *widget);

    QPointer<QFocusFrame> frame_;
    QElapsedTimer sinceTab_;
};
