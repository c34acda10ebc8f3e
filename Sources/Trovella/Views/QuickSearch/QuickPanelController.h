#pragma once

#include "Item.h"
#include "QuickPanel.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>

class CompositorWatch;
class FocusHandoff;
class LibraryStore;
class QKeyEvent;
class QuickSearchModel;

// Owns the quick-search panel and opens it over whatever the user works in,
// on the screen under the pointer. Return copies the chosen item and closes
// the panel, Ctrl+Return shows it in the library, Escape closes; closing
// gives focus back to the window that had it. Main thread only.
class QuickPanelController : public QObject {
    Q_OBJECT
public:
    // library and model must outlive the controller. Without a compositor
    // watch the panel is a shaped window.
    QuickPanelController(LibraryStore &library, QuickSearchModel &model,
                         std::unique_ptr<FocusHandoff> focus = nullptr,
                         std::unique_ptr<CompositorWatch> compositor = nullptr, QObject *parent = nullptr);
    ~QuickPanelController() override;

    LibraryStore &library() const { return library_; }
    QuickSearchModel &model() const { return model_; }
    // Nothing until the first show; then the one panel, reused.
    QuickPanel *panel() const { return panel_; }
    bool isVisible() const;

    // Opens the panel on an empty query; unless pinned it takes focus and
    // focuses the search field.
    void show(bool pinned);
    // Hides the panel when it is shown, else shows it unpinned.
    void toggle();
    // Hides the panel if there is one.
    void hide();

    // The key table; true when the key was handled.
    bool handleKey(QKeyEvent *event);

    // The panel's frame on a screen's available area (top-down): centred
    // horizontally, its centre at 62 % of the height from the bottom.
    static QRectF frameFor(const QRectF &available);

private:
    QuickPanel *makePanel();
    void copy(const Item &item);
    void open(const Item &item);
    // Return or Ctrl+Return pressed while the newest search was still running.
    enum class Pending { none, copy, open };
    void runPending();

    LibraryStore &library_;
    QuickSearchModel &model_;
    std::unique_ptr<FocusHandoff> focus_;
    std::unique_ptr<CompositorWatch> compositor_;
    QPointer<QuickPanel> panel_;
    bool showingLibrary_ = false;
    Pending pending_ = Pending::none;
};
