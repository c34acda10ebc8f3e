#pragma once

#include "DesktopAppResolver.h"

#include <QDialog>
#include <QSet>
#include <QStringList>

#include <functional>

class CaptureSettings;
class QLineEdit;
class QListView;
class QPushButton;
class QSortFilterProxyModel;
class ToneLabel;

// Picks applications to exclude: the installed ones a menu shows, by name
// with their icons, filtered by what is typed, several at once. Those
// already excluded are marked and cannot be picked again. "Other…" picks
// any desktop file instead. The applications are read off the UI thread.
class AppChooser : public QDialog {
    Q_OBJECT
public:
    using Entries = QVector<DesktopAppResolver::Entry>;
    // Lists the applications; runs on a worker thread.
    using Scan = std::function<Entries()>;
    // Picks desktop files anywhere; empty when cancelled.
    using FilePicker = std::function<QStringList(QWidget *parent)>;

    AppChooser(CaptureSettings &settings, Scan scan, FilePicker other, QWidget *parent = nullptr);

    // Runs the chooser over the desktop's applications; the chosen desktop
    // files, or none when cancelled.
    static QStringList choose(CaptureSettings &settings, QWidget *parent);
    // The file dialog behind "Other…": desktop entries, several at once.
    static QStringList chooseFiles(QWidget *parent);

    // The desktop files of the ticked applications, in list order, then
    // those "Other…" gave.
    QStringList chosen() const;
    // Ticks or unticks the application with this desktop-file id.
    void setTicked(const QString &id, bool ticked);

    QLineEdit *searchField() const { return search_; }
    QListView *list() const { return list_; }
    QPushButton *excludeButton() const { return exclude_; }
    QPushButton *otherButton() const { return other_; }
    // Names of the rows the filter shows, in order.
    QStringList shownNames() const;

signals:
    // The applications are listed.
    void loaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Model;

    void populate(const Entries &entries);
    void toggle(const QModelIndex &index);
    void refresh();
    void pickOther();

    FilePicker otherPicker_;
    QStringList others_;
    Model *model_;
    QSortFilterProxyModel *filter_;
    QLineEdit *search_;
    QListView *list_;
    ToneLabel *empty_;
    QPushButton *other_;
    QPushButton *exclude_;
    bool loading_ = true;
};
