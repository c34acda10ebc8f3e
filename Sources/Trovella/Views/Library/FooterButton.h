#pragma once

#include <QAbstractButton>

#include <functional>

class KeyHint;

// A sidebar footer entry: icon, title, space, key hint; the whole row is the button.
// Where the title and the hint do not fit side by side, the hint moves under the title.
class FooterButton : public QAbstractButton {
public:
    using IconPainter = std::function<void(QPainter &, const QRectF &, const QColor &)>;

    // Takes the hint into its row.
    FooterButton(IconPainter icon, const QString &title, KeyHint *hint, QWidget *parent = nullptr);

    // The title as drawn at the current width.
    QString shownTitle() const;
    bool hintBelow() const { return !fitsOnOneLine(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    bool fitsOnOneLine(int width) const;
    int titleWidth() const;
    int titleRoom() const;

    IconPainter icon_;
    KeyHint *hint_;
};
