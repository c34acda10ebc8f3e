#pragma once

#include <QBasicTimer>
#include <QWidget>

// A small indeterminate progress indicator: twelve spokes turning in the
// secondary text colour. It only animates while shown.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int size = 16, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int size_;
    int step_ = 0;
    QBasicTimer timer_;
};
