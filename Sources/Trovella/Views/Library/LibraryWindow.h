#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSize>

class CaptureSettings;
class LibraryStore;
class LibraryView;

// The library window: one at a time, "library" as its identifier (object
// name), a menu bar with the app's commands. Closing it destroys it; the
// app keeps running.
class LibraryWindow : public QMainWindow {
    Q_OBJECT
public:
    LibraryWindow(LibraryStore &library, CaptureSettings &settings, QWidget *parent = nullptr);

    static constexpr QSize minimumContentSize{780, 480};
    static constexpr QSize defaultContentSize{1160, 740};

    // The open library window, if any.
    static LibraryWindow *current();
    // Fronts the open window or opens a new one.
    static LibraryWindow *open(LibraryStore &library, CaptureSettings &settings);

    LibraryView *view() const { return view_; }
    // Sizes the window so its content (below the menu bar) is `size`.
    Q_INVOKABLE void setContentSize(QSize size);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildMenus();

    LibraryStore &library_;
    CaptureSettings &settings_;
    LibraryView *view_;
};
