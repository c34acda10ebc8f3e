#pragma once

#include "CaptureSettings.h"

#include <QAbstractButton>

// One accent choice as a coloured dot: a check and a full ring when it is
// the current accent, a faint ring while hovered. Named by its tooltip.
class AccentSwatch : public QAbstractButton {
    Q_OBJECT
public:
    AccentSwatch(AccentChoice accent, bool selected, QWidget *parent = nullptr);

    AccentChoice accent() const { return accent_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool hovering() const { return hovering_; }
    // The ring's opacity: 1 selected, 0.45 hovered, else 0.
    qreal ringOpacity() const;

    static QString name(AccentChoice accent);

    QSize sizeHint() const override { return QSize(30, 30); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void nextCheckState() override {}

private:
    AccentChoice accent_;
    bool selected_;
    bool hovering_ = false;
};
