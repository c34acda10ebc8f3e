/*
 * Lays out the Capture page from top to bottom: the source switches, a note for sessions where the
 * clipboard cannot be watched, the excluded apps and the library's folder. CaptureSourceList and
 * ExclusionsEditor are given the settings and work on them directly, so this class handles only
 * the note and the folder button. The note follows a settings signal, while the folder path is
 * read once, when the page is built.
 */
#include "CaptureSettingsTab.h"

#include "CaptureSettings.h"
#include "CaptureSourceList.h"
#include "ExclusionsEditor.h"
#include "LibraryButtonStyle.h"
#include "MiddleTruncatedLabel.h"
#include "SettingsCard.h"
#include "SettingsHeading.h"
#include "SettingsSymbol.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "TrovellaPaths.h"
#include "Workspace.h"

#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

CaptureSettingsTab::CaptureSettingsTab(CaptureSettings &settings, Workspace &workspace, QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    stack->addWidget(new SettingsHeading(QStringLiteral("Capture"),
                                         QStringLiteral("Choose what Trovella saves automatically from your clipboard."),
                                         this));
    // true asks for the pause row as well.
    stack->addWidget(new CaptureSourceList(settings, true, this));
    unwatched_ = new ToneLabel(QStringLiteral("This session gives Trovella no way to watch the clipboard, so copied "
                                              "items are not saved. Snips and Save Clipboard to Library still work."),
                               Tone::secondary, TrovellaFont::system(TrovellaFont::callout), this);
    unwatched_->setWordWrap(true);
    stack->addWidget(unwatched_);
    // Shows the note exactly when the clipboard cannot be watched. The signal reports only later
    // changes, so follow() is also called once below to set the first state.
    const auto follow = [this, &settings] { unwatched_->setVisible(!settings.clipboardWatchable()); };
    connect(&settings, &CaptureSettings::clipboardWatchableChanged, this, follow);
    follow();

    auto *excluded = new QVBoxLayout;
    excluded->setSpacing(8);
    excluded->addWidget(SettingsHeading::headline(QStringLiteral("Excluded apps"), this));
    excluded->addWidget(new ExclusionsEditor(settings, 110, this));
    stack->addLayout(excluded);

    auto *location = new QWidget;
    auto *row = new QHBoxLayout(location);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(11);
    row->addWidget(new SettingsSymbol(TrovellaIcon::archiveTray, location), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new ToneLabel(QStringLiteral("Library location"), Tone::primary,
                                   TrovellaFont::system(13, QFont::Medium), location));
    // The label and the button share this one value, so the folder opened is the one shown.
    const QString root = TrovellaPaths::root();
    location_ = new MiddleTruncatedLabel(root, Tone::muted, TrovellaFont::system(TrovellaFont::caption), location);
    texts->addWidget(location_);
    row->addLayout(texts, 1);
    row->addSpacing(4);
    show_ = new LibraryButton(QStringLiteral("Show in Folder"), LibraryButtonStyle(false, true), location);
    row->addWidget(show_, 0, Qt::AlignVCenter);
    // The click handler keeps this plain pointer, so the workspace has to outlive the page.
    Workspace *desk = &workspace;
    connect(show_, &QAbstractButton::clicked, this, [desk, root] { desk->open(QUrl::fromLocalFile(root)); });
    stack->addWidget(new SettingsCard(location, this));
}
