#pragma once

#include <QFont>
#include <QPair>
#include <QWidget>

// The library header's filter title: shrinks to 72 % of its size before it is cut.
class FittedTitle : public QWidget {
public:
    explicit FittedTitle(QWidget *parent = nullptr);

    void setText(const QString &text);
    // The text as painted at the current width: shrunk first, then cut.
    QString shownText() const { return fitted().second; }

    static QFont titleFont(qreal size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPair<QFont, QString> fitted() const;

    QString text_;
};
