#pragma once

#include "PaletteBackground.h"
#include "IconSet.h"

#include <variant>

// A centred "nothing here" placeholder on the canvas: icon, title, description.
class UnavailableView : public PaletteBackground {
public:
    UnavailableView(std::variant<TrovellaIcon, QString> icon, const QString &title, const QString &description,
                    QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::variant<TrovellaIcon, QString> icon_;
    QWidget *mark_;
};
