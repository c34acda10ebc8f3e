#pragma once

#include "Item.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPropertyAnimation;
class QTimer;
class ThumbnailView;

// The card's content: the snip's thumbnail, "Saved to Trovella" and a
// reminder that the image is on the clipboard. A click anywhere runs onOpen.
class HUDView : public QWidget {
    Q_OBJECT
public:
    HUDView(const Item &item, std::function<void()> onOpen, QWidget *parent = nullptr);

    static constexpr int cardWidth = 320;
    static constexpr int cardHeight = 72;
    static QString title();
    static QString detail();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Item item_;
    std::function<void()> onOpen_;
    ThumbnailView *thumbnail_;
};

// The floating card that confirms a saved snip near the bottom-right corner
// of the screen under the pointer. One reused window that never takes focus;
// fades in, hides itself 2.6 seconds after the last show, and opens the item
// on a click. Main thread only.
class SaveHUD : public QObject {
    Q_OBJECT
public:
    static SaveHUD &shared();

    // Shows (or re-shows) the card for `item`.
    void show(const Item &item);

    // The card's window once it has been shown.
    QWidget *panel() const { return panel_; }

    static constexpr int dismissalMilliseconds = 2600;
    static constexpr int fadeInMilliseconds = 180;
    static constexpr int fadeOutMilliseconds = 250;
    static constexpr int screenMargin = 20;

private:
    SaveHUD();
    void hide();

    QPointer<QWidget> panel_;
    QTimer *dismissal_;
    QPropertyAnimation *fade_ = nullptr;
};
