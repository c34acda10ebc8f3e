#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSize>

class CaptureSettings;
class LibraryStore;
class LibraryView;

// The library window: one at a time, "library" as its identifier (object
// name), a menu bar with the app's commands. Closing it (its close button,
// Ctrl+W) destroys it; the app keeps running. Its size and place are kept
// in the settings store for the next window.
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

    // The first place of a window on a screen whose free area (without
    // panels) is `available`: the default content size, shrunk to fit with
    // room for the title bar, centred. `bar` is the menu bar's height.
    static QRect firstGeometry(const QRect &available, int bar);
    // The least content size on that screen: the usual one, or what fits.
    static QSize minimumContentSizeFor(const QRect &available, int bar);
    // Writes the window's size, place and maximised state to the store.
    void saveGeometry();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void placeFirst();

    LibraryStore &library_;
    CaptureSettings &settings_;
    LibraryView *view_;
};
