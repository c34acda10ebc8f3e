#pragma once

#include "AgentClient.h"
#include "AgentStatus.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class AgentCenter;
class CopyButton;
class IconButton;
class LibraryButton;
class ProgressSpinner;
class QLabel;
class QMenu;
class ToneLabel;

// One agent client in the Agents tab: its mark, name and caption, and the
// action its status offers (copy the setup command, connect, reconnect)
// with a menu of the rest. No state of its own: it redraws from the center.
class AgentRow : public QWidget {
    Q_OBJECT
public:
    // What the row shows for one set of the center's values.
    struct State {
        enum class Mark { symbol, warning, check };
        enum class Primary { none, copyCommand, connect, reconnect };

        Mark mark = Mark::symbol;
        QString caption;
        bool captionWarning = false; // orange
        bool spinner = false;        // in place of the actions
        Primary primary = Primary::none;
        // Menu entries in order, "-" for the divider; empty: no menu.
        QStringList menu;

        bool operator==(const State &) const = default;
    };

    static State state(AgentClient client, std::optional<AgentStatus> status, bool working,
                       const std::optional<QString> &failure, bool justConnected,
                       const std::optional<QString> &setupCommand);
    // The center's values for the client.
    static State state(const AgentCenter &center, AgentClient client);
    // The system symbol that stands for the client.
    static QString symbol(AgentClient client);

    AgentRow(AgentCenter &center, AgentClient client, QWidget *parent = nullptr);

    AgentClient client() const { return client_; }
    const State &shown() const { return shown_; }
    QLabel *captionLabel() const;
    // The primary control now shown, or null.
    QWidget *primaryControl() const;
    QMenu *menu() const { return menu_; }

    void refresh();

private:
    void rebuildMenu(const State &state);

    AgentCenter &center_;
    AgentClient client_;
    State shown_;

    QWidget *mark_ = nullptr;
    ToneLabel *caption_ = nullptr;
    ProgressSpinner *spinner_ = nullptr;
    CopyButton *copy_ = nullptr;
    LibraryButton *connect_ = nullptr;
    LibraryButton *reconnect_ = nullptr;
    IconButton *more_ = nullptr;
    QMenu *menu_ = nullptr;
};
