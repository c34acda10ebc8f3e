#pragma once

#include "SettingsEnvironment.h"
#include "IconSet.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QScrollArea;
class SettingsTabButton;

// The settings window: a sidebar of five tabs and a scrolling pane that
// shows the selected tab's page, built anew on every switch. One window at
// a time; its content is 764 × 600 and cannot be resized.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString id;
        QString title;
        TrovellaIcon icon;
    };
    static const std::array<Tab, 5> &tabs();

    using PageFactory = std::function<QWidget *(const SettingsEnvironment &, QWidget *parent)>;
    // The Connectors and Agents pages; a plain placeholder until their code sets them.
    static PageFactory connectorsPage;
    static PageFactory agentsPage;
    // The page for a tab id, compared exactly; anything unknown gets Capture.
    static QWidget *makePage(const QString &tab, const SettingsEnvironment &env, QWidget *parent);

    // TROVELLA_SNAPSHOT_TAB when it is set (even empty), else "capture".
    static QString initialTab();

    explicit SettingsView(const SettingsEnvironment &env, QWidget *parent = nullptr);
    ~SettingsView() override;

    // The one settings window: created on the first call, raised on later ones.
    static SettingsView *open(const SettingsEnvironment &env);
    static SettingsView *current();

    QString tab() const { return tab_; }
    // Shows a tab; any text is taken, an unknown one shows Capture with no tab selected.
    void setTab(const QString &tab);
    // Steps the selection by -1 or +1 without wrapping; false (and nothing
    // changes) when the current tab is not in the table.
    bool move(int step);
    // Steps the selection by -1 or +1, from the last tab to the first and
    // back (Ctrl+Tab and its kin); nothing when the tab is not in the table.
    void cycle(int step);

    QWidget *sidebar() const { return sidebar_; }
    QList<SettingsTabButton *> tabButtons() const { return buttons_; }
    QScrollArea *pane() const { return pane_; }
    QWidget *page() const { return page_; }

    static constexpr int contentWidth = 764;
    static constexpr int contentHeight = 600;

private:
    class Sidebar;

    QWidget *makeSidebar();
    void rebuildPane();
    void selectTab(const QString &tab, Qt::FocusReason reason);
    bool move(int step, Qt::FocusReason reason);
    // Keeps the sidebar's focus on the selected tab's button.
    void followSelection(Qt::FocusReason reason);

    SettingsEnvironment env_;
    QString tab_;
    QWidget *sidebar_ = nullptr;
    QWidget *paneHolder_ = nullptr;
    QList<SettingsTabButton *> buttons_;
    QScrollArea *pane_ = nullptr;
    QPointer<QWidget> page_;
};
