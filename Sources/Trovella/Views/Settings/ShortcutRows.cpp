/*
 * Builds the two recorder rows and the warning line below them, and keeps both in step with the
 * capture settings. Data runs in a circle: a recorder writes a new shortcut through its binding
 * into the settings, and the settings' change signals make the recorders read their labels again.
 * The warning goes one way, from the settings to the label. The settings object is borrowed, not
 * owned.
 */
#include "ShortcutRows.h"

#include "CaptureSettings.h"
#include "HotKeyCenter.h"
#include "IconSet.h"
#include "SettingsCard.h"
#include "SettingsRow.h"
#include "ShortcutRecorder.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaIcon.h"
#include "Workspace.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The warning's icon in the system orange.
class WarningIcon : public QWidget {
public:
    explicit WarningIcon(QWidget *parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintIcon(painter, TrovellaIcon::warning, QRectF(rect()), QColor(0xFF, 0x95, 0x00));
    }
};

} // namespace

ShortcutRows::ShortcutRows(CaptureSettings &settings, QWidget *parent)
    : ShortcutRows(settings, HotKeyCenter::shared(), Workspace::desktop(), parent)
{
}

ShortcutRows::ShortcutRows(CaptureSettings &settings, HotKeyCenter &hotKeys, Workspace &workspace, QWidget *parent)
    : QWidget(parent), settings_(settings)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    // The recorders' callbacks hold this guarded pointer instead of a reference. Once the settings
    // are destroyed, reads give an empty Shortcut and writes are dropped.
    QPointer<CaptureSettings> s = &settings;
    // Each recorder gets a getter and setter for its own shortcut and a getter for the other's.
    // The two are wired crosswise, so neither can record the combination the other holds at that
    // moment.
    snip_ = new ShortcutRecorder({[s] { return s ? s->snipShortcut() : Shortcut(); },
                                  [s](const Shortcut &v) {
                                      if (s)
                                          s->setSnipShortcut(v);
                                  }},
                                 [s] { return s ? s->quickShortcut() : Shortcut(); }, hotKeys, workspace);
    quick_ = new ShortcutRecorder({[s] { return s ? s->quickShortcut() : Shortcut(); },
                                   [s](const Shortcut &v) {
                                       if (s)
                                           s->setQuickShortcut(v);
                                   }},
                                  [s] { return s ? s->snipShortcut() : Shortcut(); }, hotKeys, workspace);
    // Either signal refreshes both recorders, so a change made outside them, or by one of them,
    // shows without a separate handler for each. The connection ends with snip_.
    for (auto changed : {&CaptureSettings::snipShortcutChanged, &CaptureSettings::quickShortcutChanged}) {
        connect(&settings, changed, snip_, [this] {
            for (ShortcutRecorder *r : {snip_, quick_})
                r->shortcutChanged();
        });
    }

    auto *card = new SettingsCard(this);
    card->add(new SettingsRow(TrovellaIcon::cornersOut, QStringLiteral("Take a snip"),
                              QStringLiteral("Copy and save part of your screen."), snip_));
    card->addInsetDivider();
    card->add(new SettingsRow(TrovellaIcon::magnifyingGlass, QStringLiteral("Quick search"),
                              QStringLiteral("Find a saved item from any app."), quick_));
    stack->addWidget(card);

    warning_ = new QWidget(this);
    auto *line = new QHBoxLayout(warning_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new WarningIcon(warning_), 0, Qt::AlignTop);
    warningText_ = new ToneLabel(QString(), Tone::primary, TrovellaFont::system(TrovellaFont::callout), warning_);
    // The text comes from the settings at run time; as plain text, characters such as < or &
    // appear literally instead of being read as markup.
    warningText_->setTextFormat(Qt::PlainText);
    warningText_->setWordWrap(true);
    line->addWidget(warningText_, 1);
    stack->addWidget(warning_);

    connect(&settings, &CaptureSettings::shortcutWarningChanged, this, &ShortcutRows::refreshWarning);
    // The signal reports only later changes, so a warning that already exists must be fetched once
    // here.
    refreshWarning();
}

void ShortcutRows::refreshWarning()
{
    const QString text = settings_.shortcutWarning();
    warningText_->setText(text);
    // The whole line is hidden, icon included, so an empty text leaves no lone warning icon.
    warning_->setVisible(!text.isEmpty());
}
