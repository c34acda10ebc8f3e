#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QAbstractButton;

// A row of segments of which one is selected: the selected one carries an
// accent tint and a semibold accent label. Clicking a segment reports it;
// the owner sets the selection from its model. For screen readers it is
// one group, named by `label`, of check-box segments.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(const QString &label, const QStringList &titles, QWidget *parent = nullptr);

    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    QList<QAbstractButton *> segments() const { return segments_; }

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Segment;

    QList<QAbstractButton *> segments_;
    int selected_ = -1;
};
