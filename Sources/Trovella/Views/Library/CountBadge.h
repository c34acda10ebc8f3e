#pragma once

#include <QFont>
#include <QWidget>

// The library header's item count on a capsule.
class CountBadge : public QWidget {
public:
    explicit CountBadge(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return text_; }

    static QFont badgeFont();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
};
