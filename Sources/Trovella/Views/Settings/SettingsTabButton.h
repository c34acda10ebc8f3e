#pragma once

#include "IconSet.h"

#include <QAbstractButton>

// One tab of the settings sidebar: icon and title on a full-width row that
// is tinted with the accent when selected and shaded while hovered.
class SettingsTabButton : public QAbstractButton {
    Q_OBJECT
public:
    SettingsTabButton(const QString &title, TrovellaIcon icon, bool selected, QWidget *parent = nullptr);

    TrovellaIcon icon() const { return icon_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool hovering() const { return hovering_; }

    // What is behind the row: accent at 0.14 when selected (hovered or not),
    // else the primary colour at 0.06 while hovered, else nothing.
    QColor background() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    // A click runs the action; only setSelected changes the checked state.
    void nextCheckState() override {}

private:
    TrovellaIcon icon_;
    bool selected_;
    bool hovering_ = false;
};
