/*
 * Builds a card with two rows, each holding a recorder bound to one of the settings' shortcuts,
 * and puts the refusal warning under it. A recorded combination goes through the recorder's
 * binding into the settings, and their change signals then come back to both recorders. Each
 * recorder also gets a getter for the other one's shortcut, so that it can compare the two.
 */
#include "ShortcutRows.h"

#include "CaptureSettings.h"
#include "HotKeyCenter.h"
#include "SettingsCard.h"
#include "SettingsRow.h"
#include "ShortcutRecorder.h"
#include "ShortcutWarning.h"
#include "ToneLabel.h"
#include "TrovellaIcon.h"
#include "Workspace.h"

#include <QPointer>
#include <QVBoxLayout>

ShortcutRows::ShortcutRows(CaptureSettings &settings, QWidget *parent)
    : ShortcutRows(settings, HotKeyCenter::shared(), Workspace::desktop(), parent)
{
}

ShortcutRows::ShortcutRows(CaptureSettings &settings, HotKeyCenter &hotKeys, Workspace &workspace, QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    // The bindings hold a guarded pointer because they can be called after the settings are gone:
    // a read then gives a default Shortcut and a write does nothing.
    QPointer<CaptureSettings> s = &settings;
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
    // A change to either shortcut refreshes both recorders, since each also reads the other's
    // value. With snip_ as the context object, both connections end when that recorder is
    // destroyed.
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

    warning_ = new ShortcutWarning(settings, ShortcutWarning::Scope::any, this);
    stack->addWidget(warning_);
}

QWidget *ShortcutRows::warning() const
{
    return warning_;
}

ToneLabel *ShortcutRows::warningLabel() const
{
    return warning_->label();
}
