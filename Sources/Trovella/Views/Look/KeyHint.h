#pragma once

#include <QWidget>

// A small key cap showing a shortcut's keys verbatim. Keeps its natural
// width (never truncates or wraps); always 19 pixels high. Drawn in the
// primary text colour, or in the muted one where its row is muted.
class KeyHint : public QWidget {
    Q_OBJECT
public:
    explicit KeyHint(const QString &keys, QWidget *parent = nullptr, bool muted = false);

    bool muted() const { return muted_; }
    void setMuted(bool muted);
    // The colour the cap draws its keys in.
    QColor keyColor() const;

    QString keys() const { return keys_; }
    void setKeys(const QString &keys);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont keyFont();
    static void paint(QPainter &painter, const QRectF &rect, const QString &keys, const QColor &primary);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString keys_;
    bool muted_ = false;
};
