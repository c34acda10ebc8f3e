#pragma once

#include <QWidget>

// A small spinning arc while text recognition runs.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int angle_ = 0;
};
