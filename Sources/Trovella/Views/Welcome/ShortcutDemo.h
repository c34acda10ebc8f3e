#pragma once

#include "Shortcut.h"

#include <QWidget>

// One row of ShortcutDemos: a shortcut's key caps, an arrow and a caption.
// The caps are pressed while `progress` runs through 0…1 and rest
// unpressed outside that range.
class ShortcutDemo : public QWidget {
    Q_OBJECT
public:
    ShortcutDemo(const Shortcut &shortcut, const QString &caption, QWidget *parent = nullptr);

    Shortcut shortcut() const { return shortcut_; }
    void setShortcut(const Shortcut &shortcut);
    QString caption() const { return caption_; }
    double progress() const { return progress_; }
    void setProgress(double progress);

    // How far the caps are pressed down at a row progress (0 up, 1 down).
    static double pressed(double progress);
    // The caps: one per modifier, then the key label (when not empty).
    static QStringList keys(const Shortcut &shortcut);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessibleName();

    Shortcut shortcut_;
    QString caption_;
    double progress_ = 0;
};
