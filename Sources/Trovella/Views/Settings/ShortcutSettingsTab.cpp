/*
 * Lays out the shortcuts page from top to bottom: a heading, the editable global shortcuts, then a
 * card of read-only key hints. The constructor does all the work and passes the settings, hot keys
 * and workspace straight to ShortcutRows, which handles recording. The lower card is filled by
 * running libraryKeys() through shortcut(), one row per entry in table order. That table is only
 * displayed here; changing it binds no key.
 */
#include "ShortcutSettingsTab.h"

#include "Divider.h"
#include "KeyHint.h"
#include "SettingsCard.h"
#include "SettingsHeading.h"
#include "ShortcutRows.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

const std::array<ShortcutSettingsTab::LibraryKey, 7> &ShortcutSettingsTab::libraryKeys()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::array<LibraryKey, 7> keys{{
        {QStringLiteral("Find in Library"), QStringLiteral("Ctrl+F")},
        {QStringLiteral("Preview or link details"), QStringLiteral("Space")},
        {QStringLiteral("Open item"), QStringLiteral("Return")},
        {QStringLiteral("Copy item"), QStringLiteral("Ctrl+C")},
        {QStringLiteral("Save clipboard"), QStringLiteral("Ctrl+Shift+V")},
        {QStringLiteral("Import images"), QStringLiteral("Ctrl+O")},
        {QStringLiteral("Delete item"), QStringLiteral("Delete")},
    }};
    return keys;
}

ShortcutSettingsTab::ShortcutSettingsTab(CaptureSettings &settings, HotKeyCenter &hotKeys, Workspace &workspace,
                                         QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    stack->addWidget(new SettingsHeading(
        QStringLiteral("Shortcuts"),
        QStringLiteral("Select a global shortcut to record a new key combination. Press Esc to cancel."), this));

    auto *global = new QVBoxLayout;
    global->setSpacing(9);
    global->addWidget(SettingsHeading::headline(QStringLiteral("Global shortcuts"), this));
    rows_ = new ShortcutRows(settings, hotKeys, workspace, this);
    global->addWidget(rows_);
    stack->addLayout(global);

    auto *library = new QVBoxLayout;
    library->setSpacing(9);
    library->addWidget(SettingsHeading::headline(QStringLiteral("In the library"), this));
    auto *card = new SettingsCard(this);
    bool first = true;
    for (const LibraryKey &key : libraryKeys()) {
        // Only the first pass sends true. With seven entries that gives six separators, each
        // between two rows and none at the card's top.
        card->add(shortcut(key.title, key.keys, first));
        first = false;
    }
    library->addWidget(card);
    stack->addLayout(library);
}

QWidget *ShortcutSettingsTab::shortcut(const QString &title, const QString &keys, bool first)
{
    auto *row = new QWidget;
    row->setFixedHeight(38);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 0, 14, 0);
    auto *label = new ToneLabel(title, Tone::primary, TrovellaFont::system(13), row);
    label->setTextFormat(Qt::PlainText);
    line->addWidget(label);
    line->addStretch(1);
    line->addWidget(new KeyHint(keys, row));
    if (!first) {
        // Over the row at its top edge, from 14 to the trailing edge.
        auto *divider = new Divider(Qt::Horizontal, row);
        divider->setObjectName(QStringLiteral("separator"));
        // The divider is in no layout, so it takes no space from the 38-high row. Its width of
        // 10000 is simply more than a row needs: a child is clipped to its parent, so the line
        // reaches the trailing edge at any width without a resize handler.
        divider->setGeometry(14, 0, 10000, 1);
    }
    return row;
}
