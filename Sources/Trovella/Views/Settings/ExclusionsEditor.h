#pragma once

#include "CaptureSettings.h"

#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class LibraryButton;
class QListWidget;
class ToneLabel;

// Edits the apps whose copies are never captured: a list of the excluded
// apps with their icons (shown while there are any), "Add App…" to pick
// desktop entries and "Remove" for the selected one, and a caption naming
// what else is always skipped. Writes straight into the settings.
class ExclusionsEditor : public QWidget {
    Q_OBJECT
public:
    // The chosen desktop files; empty when the user cancelled.
    using AppPicker = std::function<QStringList(QWidget *parent)>;

    // `height` is the list's fixed height.
    ExclusionsEditor(CaptureSettings &settings, int height, QWidget *parent = nullptr);

    // Replaces the app chooser (tests).
    void setPicker(AppPicker picker) { picker_ = std::move(picker); }

    // Asks the picker and appends each chosen app that is a desktop entry
    // and not listed yet, in the picker's order. The files are read off the
    // UI thread; added() is emitted once they are in.
    void addApp();
    // Removes the selected app.
    void removeSelected();

    std::optional<QString> selection() const { return selection_; }
    void select(const std::optional<QString> &bundleID);

    QListWidget *list() const { return list_; }
    ToneLabel *footerLabel() const { return footer_; }
    LibraryButton *addButton() const { return add_; }
    LibraryButton *removeButton() const { return remove_; }

    // The icon of a desktop entry's Icon value: a theme name (also one
    // written with its file's extension) or a file path; the generic
    // application icon when there is none.
    static QIcon iconFor(const QString &iconValue);

signals:
    void added();

private:
    void refresh();
    void resolveIcons();

    CaptureSettings &settings_;
    AppPicker picker_;
    std::optional<QString> selection_;
    QListWidget *list_;
    QWidget *listLine_;
    ToneLabel *footer_;
    LibraryButton *add_;
    LibraryButton *remove_;
    // Icon values by desktop-file id, as read from the entries.
    QHash<QString, QString> iconValues_;
    bool resolving_ = false;
};
