#pragma once

#include <QWidget>

// The clipboard-capture status in the sidebar footer: green, or orange while paused.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget *parent = nullptr);

    void setPaused(bool paused);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool paused_ = false;
};
