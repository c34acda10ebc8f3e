#pragma once

#include "Local.h"

#include <QWidget>

class CaptureSettings;
class CountBadge;
class FittedTitle;
class IconButton;
class KeyHint;
class LibraryButton;
class LibraryStore;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

// Which columns of the library window show: all, or the detail column only.
enum class ColumnVisibility { all, detailOnly };

// The button that hides and shows the library window's sidebar.
class SidebarToggle : public QWidget {
    Q_OBJECT
public:
    SidebarToggle(Binding<ColumnVisibility> columns, QWidget *parent = nullptr);
    // Flips between all columns and the detail column.
    void toggle();

private:
    Binding<ColumnVisibility> columns_;
};

// The top band of the library window's detail column: the filter's title
// and count, the capture actions, the search field, the grid/list switch,
// the view options and the inspector toggle. Narrower than 410 pixels it
// switches to a compact layout.
class LibraryHeader : public QWidget {
    Q_OBJECT
public:
    struct Bindings {
        Binding<QString> viewMode;
        Binding<bool> showInspector;
        Binding<ColumnVisibility> columns;
    };

    LibraryHeader(LibraryStore &library, CaptureSettings &settings, Bindings bindings,
                  QWidget *parent = nullptr);

    static constexpr int compactWidth = 410;

    // The count line the window builds; the badge's tooltip.
    void setSubtitle(const QString &subtitle);
    QString subtitle() const { return subtitle_; }
    bool compact() const { return compact_; }
    // The filter's title as painted: shrunk, then cut when the room is short.
    QString shownTitle() const;
    // The count badge's text ("5,000+" for a capped listing).
    QString badgeText() const;
    bool sidebarToggleShown() const;
    // Whether the header is compact at `width`.
    static bool isCompact(qreal width) { return width < compactWidth; }

    // Moves keyboard focus into the search field ("Find in Library").
    void focusSearch();
    QLineEdit *searchField() const { return search_; }

    // Re-reads the bindings (the window calls it when one changes elsewhere).
    void refresh();

    // A number with the locale's digit grouping (English when the locale is C).
    static QString formatted(qint64 number);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCompact(bool compact);
    QWidget *makeSearchField();
    QWidget *makeViewSwitch();
    QWidget *makeDisplayMenu();
    QWidget *makeCaptureActions();
    void updateTitle();
    void updateSearchTrailer();
    void updateSnipButton();

    LibraryStore &library_;
    CaptureSettings &settings_;
    Bindings bindings_;
    QString subtitle_;
    bool compact_ = false;

    SidebarToggle *sidebarToggle_ = nullptr;
    FittedTitle *title_ = nullptr;
    CountBadge *badge_ = nullptr;
    LibraryButton *snip_ = nullptr;
    QHBoxLayout *toolRow_ = nullptr;
    QWidget *searchBox_ = nullptr;
    QLineEdit *search_ = nullptr;
    IconButton *clear_ = nullptr;
    KeyHint *findHint_ = nullptr;
    IconButton *gridButton_ = nullptr;
    IconButton *listButton_ = nullptr;
    QMenu *displayMenu_ = nullptr;
    QWidget *divider_ = nullptr;
    IconButton *inspector_ = nullptr;
};
