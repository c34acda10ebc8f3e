#pragma once

#include <QWidget>

#include <array>

class CaptureSettings;
class HotKeyCenter;
class ShortcutRows;
class Workspace;

// The Shortcuts page: the two global shortcuts with their recorders and a
// fixed list of the library window's keys.
class ShortcutSettingsTab : public QWidget {
    Q_OBJECT
public:
    ShortcutSettingsTab(CaptureSettings &settings, HotKeyCenter &hotKeys, Workspace &workspace,
                        QWidget *parent = nullptr);

    struct LibraryKey {
        QString title;
        QString keys;
    };
    static const std::array<LibraryKey, 7> &libraryKeys();

    ShortcutRows *rows() const { return rows_; }

private:
    // One row of the key list; every row but the first has a line at its top.
    static QWidget *shortcut(const QString &title, const QString &keys, bool first);

    ShortcutRows *rows_;
};
