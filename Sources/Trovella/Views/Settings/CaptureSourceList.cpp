/*
 * Builds the card of capture sources and ties its switches to CaptureSettings. A flip goes through
 * boundSwitch() to a setter; change signals from the settings run refresh(), which rereads the
 * shortcut and the switch states together. The pause row is optional, so pause_ stays null when it
 * was not asked for.
 */
#include "CaptureSourceList.h"

#include "CaptureSettings.h"
#include "KeyHint.h"
#include "SettingsCard.h"
#include "SettingsRow.h"
#include "SettingsSwitch.h"
#include "ShortcutWarning.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// A switch that writes through `set` when the user flips it.
SettingsSwitch *boundSwitch(const QString &title, CaptureSettings &settings, void (CaptureSettings::*set)(bool))
{
    auto *toggle = new SettingsSwitch(title);
    // Guarded, so a click after the settings are gone does nothing.
    QPointer<CaptureSettings> s = &settings;
    // The switch is also the connection's context, so the connection ends with it. clicked carries
    // the new state and is not emitted by setChecked(), so refresh() does not write back through
    // here.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [s, set](bool on) {
        if (s)
            (s.data()->*set)(on);
    });
    return toggle;
}

} // namespace

CaptureSourceList::CaptureSourceList(CaptureSettings &settings, bool includePause, QWidget *parent)
    : QWidget(parent), settings_(settings)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *card = new SettingsCard(this);
    layout->addWidget(card);

    snipHint_ = new KeyHint(settings.snipShortcut().display());
    card->add(new SettingsRow(TrovellaIcon::cornersOut, QStringLiteral("Region snips"),
                              QStringLiteral("Drag to capture a selection on demand."), snipHint_));
    card->addInsetDivider();
    images_ = boundSwitch(QStringLiteral("Copied images"), settings, &CaptureSettings::setCaptureImages);
    card->add(new SettingsRow(TrovellaIcon::image, QStringLiteral("Copied images"),
                              QStringLiteral("Photos and screenshots you copy."), images_));
    card->addInsetDivider();
    links_ = boundSwitch(QStringLiteral("Copied links"), settings, &CaptureSettings::setCaptureLinks);
    card->add(new SettingsRow(TrovellaIcon::link, QStringLiteral("Copied links"),
                              QStringLiteral("Web addresses from any app."), links_));
    card->addInsetDivider();
    text_ = boundSwitch(QStringLiteral("Copied text"), settings, &CaptureSettings::setCaptureText);
    card->add(new SettingsRow(TrovellaIcon::textAlignLeft, QStringLiteral("Copied text"),
                              QStringLiteral("All other text you copy."), text_));
    // Without this row pause_ keeps its null default, which refresh() and users of pauseSwitch()
    // have to allow for.
    if (includePause) {
        card->addDivider();
        pause_ = boundSwitch(QStringLiteral("Pause clipboard capture"), settings, &CaptureSettings::setPaused);
        card->add(new SettingsRow(TrovellaIcon::pause, QStringLiteral("Pause clipboard capture"),
                                  QStringLiteral("Snips and manual saves still work."), pause_));
    }

    // The snip shortcut shown above may be one the desktop refused.
    layout->addWidget(new ShortcutWarning(settings, ShortcutWarning::Scope::snip, this));

    // A new row needs its change signal in this list to follow changes made elsewhere.
    // pausedChanged is connected even without the pause row, which is harmless because refresh()
    // checks pause_.
    for (auto changed : {&CaptureSettings::snipShortcutChanged, &CaptureSettings::captureImagesChanged,
                         &CaptureSettings::captureLinksChanged, &CaptureSettings::captureTextChanged,
                         &CaptureSettings::pausedChanged})
        connect(&settings, changed, this, &CaptureSourceList::refresh);
    // Gives the switches their first state, so it comes after all of them are made.
    refresh();
}

void CaptureSourceList::refresh()
{
    snipHint_->setKeys(settings_.snipShortcut().display());
    images_->setChecked(settings_.captureImages());
    links_->setChecked(settings_.captureLinks());
    text_->setChecked(settings_.captureText());
    if (pause_)
        pause_->setChecked(settings_.paused());
}
