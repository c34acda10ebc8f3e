#pragma once

#include "Item.h"
#include "LibraryHeader.h"
#include "PaletteBackground.h"
#include "IconSet.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <array>

class CaptureSettings;
class IconButton;
class KeyHint;
class LibraryStore;
class StatusDot;
class ToneLabel;
class QScrollArea;

// One filter of the sidebar: icon, title and (when shown) its count.
class SidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRow(ItemFilter filter, QWidget *parent = nullptr);

    ItemFilter filter() const { return filter_; }
    void setState(qint64 count, bool showCount, bool selected);
    qint64 count() const { return count_; }
    bool countShown() const { return showCount_ && count_ > 0; }
    bool selected() const { return selected_; }
    // "<count> item" or "<count> items", the number without grouping.
    static QString accessibilityValue(qint64 count);

    static TrovellaIcon filterIcon(ItemFilter filter);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    ItemFilter filter_;
    qint64 count_ = 0;
    bool showCount_ = true;
    bool selected_ = false;
    bool hovering_ = false;
};

// The library window's sidebar: the app's name with the sidebar toggle,
// the filters in two groups with their counts, and a footer with quick
// search, settings and the clipboard-capture status with its pause button.
class SidebarView : public PaletteBackground {
    Q_OBJECT
public:
    SidebarView(LibraryStore &library, CaptureSettings &settings, Binding<ColumnVisibility> columns,
                QWidget *parent = nullptr);

    // The filters in keyboard order, groups concatenated.
    static const std::array<ItemFilter, 6> &keyboardOrder();

    // Steps the filter by -1 or +1, clamped; false when the current filter
    // is not in the list (the key is then left to others).
    bool move(int step);

    QList<SidebarRow *> rows() const { return rows_; }
    QWidget *filterList() const { return list_; }
    IconButton *pauseButton() const { return pause_; }
    QString statusText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeFooter();
    void refreshRows();
    void refreshStatus();

    LibraryStore &library_;
    CaptureSettings &settings_;
    QScrollArea *scroll_ = nullptr;
    QWidget *list_ = nullptr;
    QList<SidebarRow *> rows_;
    KeyHint *quickHint_ = nullptr;
    StatusDot *dot_ = nullptr;
    ToneLabel *status_ = nullptr;
    IconButton *pause_ = nullptr;
};
