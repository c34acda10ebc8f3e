#pragma once

#include "ToneLabel.h"
#include "IconSet.h"

#include <QWidget>

#include <optional>

// One icon at a fixed size, tinted with the accent or a tone at paint time.
class IconView : public QWidget {
    Q_OBJECT
public:
    // No tone: the accent colour.
    IconView(TrovellaIcon icon, int size, std::optional<Tone> tone = std::nullopt, QWidget *parent = nullptr);

    void setIcon(TrovellaIcon icon);
    void setTone(std::optional<Tone> tone);
    TrovellaIcon icon() const { return icon_; }

    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TrovellaIcon icon_;
    int size_;
    std::optional<Tone> tone_;
};
