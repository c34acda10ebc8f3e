#pragma once

#include <QAbstractButton>

// A small on/off switch: accent-filled with the knob on the right when on,
// a neutral track when off. Space toggles it when focused; screen readers
// see a check box named after its (unshown) label.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSwitch(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(trackWidth, trackHeight); }
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int trackWidth = 32;
    static constexpr int trackHeight = 18;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};
