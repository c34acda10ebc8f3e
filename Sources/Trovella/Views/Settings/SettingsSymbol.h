#pragma once

#include "IconSet.h"

#include <QWidget>

// A row's icon tile: the icon at 17 in the accent colour, centred on a
// 30 × 30 rounded tile of the accent at low opacity.
class SettingsSymbol : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSymbol(TrovellaIcon icon, QWidget *parent = nullptr);

    TrovellaIcon icon() const { return icon_; }

    static constexpr int side = 30;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TrovellaIcon icon_;
};
