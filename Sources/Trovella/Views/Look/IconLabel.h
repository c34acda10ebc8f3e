#pragma once

#include "IconSet.h"

#include <QWidget>

// A title shown verbatim beside a TrovellaIcon drawn at `size`; font and
// colour come from where it is used (the widget's font and foreground).
class IconLabel : public QWidget {
    Q_OBJECT
public:
    IconLabel(const QString &title, TrovellaIcon icon, int size, QWidget *parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString &title);
    // The icon's own colour; by default the foreground.
    void setIconColor(const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString title_;
    TrovellaIcon icon_;
    int size_;
    QColor iconColor_;
};
