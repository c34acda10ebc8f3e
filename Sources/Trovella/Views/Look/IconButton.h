#pragma once

#include "IconSet.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

class QPainter;

// A borderless button that is only an icon (one of the app's icons or a
// system symbol) centred in a fixed frame; the whole frame is the hit area.
// The colour is asked for at every paint, so it follows state and appearance.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(TrovellaIcon icon, int iconSize, QSize frame, QWidget *parent = nullptr);
    IconButton(const QString &systemSymbol, int iconSize, QSize frame, QWidget *parent = nullptr);

    void setTrovellaIcon(TrovellaIcon icon);
    void setFrame(QSize frame);
    // Called at every paint; the muted palette colour by default.
    std::function<QColor(const IconButton &)> color;
    // Paints behind the icon (a selection mark, a tile); nothing by default.
    std::function<void(QPainter &, const IconButton &)> background;

    QSize sizeHint() const override { return frame_; }
    QSize minimumSizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    std::optional<TrovellaIcon> icon_;
    QString symbol_;
    int iconSize_;
    QSize frame_;
};
