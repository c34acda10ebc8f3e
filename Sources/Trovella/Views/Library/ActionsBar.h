#pragma once

#include <QWidget>

// The inspector's two action groups on one line when they fit, else the
// primary group above the item group.
class ActionsBar : public QWidget {
public:
    // Between the buttons of a group, and on both sides of the spacer between the groups.
    static constexpr int spacing = 6;

    // Takes both groups as children.
    ActionsBar(QWidget *primary, QWidget *items, QWidget *parent = nullptr);

    bool fitsOneLine(int width) const { return oneLineWidth() <= width; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    int oneLineWidth() const;

    QWidget *primary_;
    QWidget *items_;
};
