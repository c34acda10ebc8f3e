#pragma once

#include "Item.h"
#include "LibraryHeader.h"
#include "Local.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class CaptureSettings;
class LibraryStore;
class PreviewWindow;
class QMessageBox;
class QSplitter;
class QStackedWidget;
class SidebarView;

// The library window's content: sidebar, detail column (header over the
// grid, the table or an empty state) and inspector column. It owns the
// window-wide dialogs (delete confirmation, error alert, welcome sheet,
// preview), accepts drops and routes opened files and links to the store.
class LibraryView : public QWidget {
    Q_OBJECT
public:
    LibraryView(LibraryStore &library, CaptureSettings &settings, QWidget *parent = nullptr);
    ~LibraryView() override;

    // What the detail column shows when nothing is listed.
    enum class EmptyState { none, search, filter, firstRun };
    static EmptyState emptyState(bool itemsEmpty, const QString &searchText, ItemFilter filter);
    // The count line of the header: "3 matching items", "Showing the first 5,000 items".
    static QString subtitle(qint64 count, bool searching, bool capped);

    // Where an opened URL goes.
    enum class Route { share, file, item, ignored };
    static Route route(const QUrl &url);
    // Routes one URL the desktop handed the app.
    void openURL(const QUrl &url);

    // Shows the item's preview file, or (links) the item in the inspector.
    void preview(const Item &item);
    // Asks for confirmation before the item is deleted.
    void requestDelete(const Item &item);
    std::optional<Item> pendingDelete() const { return pendingDelete_; }
    // The title of the delete confirmation for an item.
    static QString deleteTitle(const Item &item);
    // Moves keyboard focus into the search field.
    void findInLibrary();
    // Keyboard focus to the item collection, or to the first control of the empty state.
    void focusItems();

    QString viewMode() const { return viewMode_; }
    void setViewMode(const QString &mode);
    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool show);
    // showInspector, and only while something is listed.
    bool inspectorShown() const;
    ColumnVisibility columns() const { return columns_; }
    void setColumns(ColumnVisibility columns);

    LibraryHeader *header() const { return header_; }
    SidebarView *sidebar() const { return sidebar_; }
    EmptyState shownEmptyState() const { return shownEmpty_; }
    bool dropTargeted() const { return dropTargeted_; }
    QWidget *detailColumn() const { return detail_; }
    // The file the preview window shows; empty when it is closed.
    QUrl previewURL() const { return previewURL_; }

    // The welcome sheet for a first step, built by the onboarding code; while
    // it is unset, a welcome request shows nothing.
    static std::function<QWidget *(LibraryStore &, CaptureSettings &, qint64 step, QWidget *parent)> welcomeSheet;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildBody();
    void rebuildInspector();
    // Shows the inspector of the item, or the placeholder for none.
    void fillInspector(const std::optional<Item> &item);
    void updateColumns();
    void showError();
    void showWelcome();
    QWidget *makeEmptyState(EmptyState state);
    QWidget *makeItemList(bool table);
    QWidget *makeInspector(const Item &item);

    LibraryStore &library_;
    CaptureSettings &settings_;
    QString viewMode_;
    bool showInspector_ = false;
    ColumnVisibility columns_ = ColumnVisibility::all;
    std::optional<Item> pendingDelete_;
    bool startFocused_ = false;
    bool dropTargeted_ = false;
    QUrl previewURL_;
    EmptyState shownEmpty_ = EmptyState::none;
    QString shownInspectorID_;
    bool shownTable_ = false;

    QSplitter *split_ = nullptr;
    SidebarView *sidebar_ = nullptr;
    QWidget *detail_ = nullptr;
    LibraryHeader *header_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *overlay_ = nullptr;
    QStackedWidget *inspector_ = nullptr;
    QPointer<PreviewWindow> previewWindow_;
    QPointer<QMessageBox> deleteDialog_;
    QPointer<QMessageBox> errorAlert_;
    QPointer<QWidget> welcome_;
};
