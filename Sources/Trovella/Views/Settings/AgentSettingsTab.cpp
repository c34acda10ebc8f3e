/*
 * Lays out the Agents page once, top to bottom, and leaves the changing parts to the AgentRow
 * widgets, which share the page's AgentCenter. The page never writes a status into a row: it asks
 * the center to refresh, and the rows follow the center's signals. The center is held by
 * reference, so it has to outlive the page.
 */
#include "AgentSettingsTab.h"

#include "AgentCenter.h"
#include "AgentDemo.h"
#include "AgentLauncher.h"
#include "AgentRow.h"
#include "CopyButton.h"
#include "IconNote.h"
#include "MiddleTruncatedLabel.h"
#include "SettingsCard.h"
#include "SettingsHeading.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaPaths.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

std::optional<QString> AgentSettingsTab::serverProblem(const std::optional<QString> &bundledServer)
{
    // Built without the server: "scripts/build-app" in the original wording
    // is `make` here. A translocated app has no Linux counterpart.
    if (!bundledServer)
        return QStringLiteral("This copy of Trovella was built without its agent server. Build it with make.");
    return std::nullopt;
}

// The static is filled by the first call and then kept, so a server added or removed while the app
// runs shows only after a restart.
std::optional<QString> AgentSettingsTab::serverProblem()
{
    static const std::optional<QString> problem = serverProblem(AgentLauncher::bundledServer());
    return problem;
}

AgentSettingsTab::AgentSettingsTab(AgentCenter &center, QWidget *parent) : QWidget(parent), center_(center)
{
    setObjectName(QStringLiteral("agentSettings"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    stack->addWidget(new SettingsHeading(
        QStringLiteral("Agents"),
        QStringLiteral("Give a connected agent read-only access to your library. Try \u201CTrovella fix last 4\u201D "
                       "after capturing four bugs."),
        this));

    demo_ = new AgentDemo(this);
    stack->addWidget(demo_);

    // With no problem the note is never made, so problem_ stays null and problemNote() returns
    // null.
    if (const auto problem = serverProblem()) {
        problem_ = new IconNote(*problem, TrovellaIcon::warning, 16, Tone::orange,
                                TrovellaFont::system(TrovellaFont::callout), this);
        stack->addWidget(problem_);
    }

    // Made without a parent; adding it to the page's layout below hands it over to the page. The
    // rows are children of the card.
    auto *clients = new SettingsCard;
    for (AgentClient client : AgentClient::allCases()) {
        // A divider goes before each client but the first, so n clients get n - 1 dividers. The
        // test compares values, so it counts on the first client not being listed twice.
        if (client != AgentClient::allCases().front())
            clients->addInsetDivider();
        auto *row = new AgentRow(center_, client, clients);
        rows_ << row;
        clients->add(row);
    }
    stack->addWidget(clients);

    auto *others = new QVBoxLayout;
    others->setSpacing(4);
    others->addWidget(SettingsHeading::headline(QStringLiteral("Any other MCP client"), this));
    auto *linkRow = new QHBoxLayout;
    linkRow->setSpacing(8);
    // The label and the copy button take the same string: however much the label cuts from the
    // middle, the button gets the whole path.
    const QString link = TrovellaPaths::root() + QStringLiteral("/trovella-mcp");
    auto *pathBox = new QWidget(this);
    auto *pathLayout = new QHBoxLayout(pathBox);
    pathLayout->setContentsMargins(9, 9, 9, 9);
    // A path has no spaces to wrap at: a long one is cut in the middle.
    linkPath_ = new MiddleTruncatedLabel(link, Tone::primary,
                                         TrovellaFont::system(TrovellaFont::caption, QFont::Normal,
                                                              TrovellaFont::Design::monospaced),
                                         pathBox);
    pathLayout->addWidget(linkPath_, 1);
    linkRow->addWidget(new SettingsCard(pathBox, this), 1, Qt::AlignTop);
    linkCopy_ = new CopyButton(link, std::nullopt, this);
    linkRow->addWidget(linkCopy_, 0, Qt::AlignTop);
    others->addLayout(linkRow);
    others->addWidget(new ToneLabel(QStringLiteral("Use this path as the stdio command in your client."),
                                    Tone::secondary, TrovellaFont::system(TrovellaFont::caption), this));
    stack->addLayout(others);

    stack->addWidget(new IconNote(
        QStringLiteral("Agents using cloud models can send the captures they read to their provider."),
        TrovellaIcon::shieldWarning, 16, Tone::secondary, TrovellaFont::system(TrovellaFont::callout), this));
    stack->addStretch(1);

    // Coming back to the app may follow a change made in a terminal.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A hidden page skips the refresh, so switching between apps costs nothing while another
        // page is open.
        if (state == Qt::ApplicationActive && isVisible())
            center_.refresh();
    });
}

// Null for a client that has no row.
AgentRow *AgentSettingsTab::row(AgentClient client) const
{
    for (AgentRow *row : rows_) {
        if (row->client() == client)
            return row;
    }
    return nullptr;
}

void AgentSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come each time the page is opened again; the flag lets only the first one
    // refresh. It is set before the call, so a show event raised during the refresh would not
    // start another.
    if (refreshed_)
        return;
    refreshed_ = true;
    center_.refresh();
}
