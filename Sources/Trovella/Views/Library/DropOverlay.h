#pragma once

#include <QWidget>

// The dashed frame shown while a drag hovers over the library's detail column.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget *parent = nullptr);
    static QString text() { return QStringLiteral("Drop to save in Trovella"); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
