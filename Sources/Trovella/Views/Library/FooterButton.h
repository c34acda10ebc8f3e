#pragma once

#include <QAbstractButton>

#include <functional>

class KeyHint;

// A sidebar footer entry: icon, title, space, key hint; the whole row is the button.
class FooterButton : public QAbstractButton {
public:
    using IconPainter = std::function<void(QPainter &, const QRectF &, const QColor &)>;

    // Takes the hint into its row.
    FooterButton(IconPainter icon, const QString &title, KeyHint *hint, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    IconPainter icon_;
    KeyHint *hint_;
};
