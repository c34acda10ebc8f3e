/*
 * Builds the page shown before anything is captured: artwork, a title, a hint naming the snip
 * shortcut, a shortcut warning and two buttons that call the library. Everything is created once
 * in the constructor; later only the hint's text and the direction of the button row change. The
 * library and the settings are held by reference in the connections, so both must outlive the
 * view.
 */
#include "FirstRunView.h"

#include "CaptureSettings.h"
#include "CaptureStack.h"
#include "LibraryButtonStyle.h"
#include "LibraryStore.h"
#include "ShortcutWarning.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"

#include <QBoxLayout>
#include <QLabel>

FirstRunView::FirstRunView(LibraryStore &library, CaptureSettings &settings, QWidget *parent)
    : PaletteBackground(LibraryPalette::canvas, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    // Together with the stretch at the end, this keeps the content in the vertical middle.
    column->addStretch(1);
    auto *stack = new CaptureStack(this);
    column->addWidget(stack, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto *title = new QLabel(QStringLiteral("Keep your first capture"), this);
    title->setFont(TrovellaFont::system(28, QFont::DemiBold, TrovellaFont::Design::serif));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *hint = new ToneLabel(QString(), Tone::muted, TrovellaFont::system(14), this);
    hint->setTextFormat(Qt::PlainText);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setFixedWidth(325);
    auto showShortcut = [hint, &settings] {
        hint->setText(QStringLiteral("Press %1 to snip part of your screen, or drop images, links and text here.")
                          .arg(settings.snipShortcut().display()));
        // The centred label is narrower than the column the layout measures
        // its wrapped height at.
        hint->setMinimumHeight(hint->heightForWidth(hint->width()));
    };
    // Called once by hand, as the signal below reports only later changes. The label is the
    // connection's context, so the connection ends when the label is destroyed.
    showShortcut();
    // A newly recorded shortcut shows at once.
    QObject::connect(&settings, &CaptureSettings::snipShortcutChanged, hint, showShortcut);
    column->addWidget(hint, 0, Qt::AlignHCenter);
    auto *refused = new ShortcutWarning(settings, ShortcutWarning::Scope::snip, this);
    refused->setFixedWidth(325);
    column->addWidget(refused, 0, Qt::AlignHCenter);

    buttons_ = new QBoxLayout(QBoxLayout::LeftToRight);
    buttons_->setSpacing(10);
    import_ = new LibraryButton(QStringLiteral("Import Images…"), TrovellaIcon::images, 16, LibraryButtonStyle(), this);
    save_ = new LibraryButton(QStringLiteral("Save Clipboard"), TrovellaIcon::clipboard, 16, LibraryButtonStyle(), this);
    QObject::connect(import_, &QAbstractButton::clicked, this, [&library] { library.showImportPanel(); });
    QObject::connect(save_, &QAbstractButton::clicked, this, [&library] { library.saveClipboard(); });
    buttons_->addWidget(import_);
    buttons_->addWidget(save_);
    column->addSpacing(6);
    column->addLayout(buttons_);
    buttons_->setAlignment(Qt::AlignHCenter);
    column->addStretch(1);
}

void FirstRunView::resizeEvent(QResizeEvent *event)
{
    PaletteBackground::resizeEvent(event);
    // The 10 is the gap between the buttons and the 36 below is the column's two margins of 18.
    // Buttons of 150 and 160 need 320, so they share a row from a view width of 356.
    const int row = import_->sizeHint().width() + 10 + save_->sizeHint().width();
    const bool fits = row <= width() - 36;
    // The same layout is turned, so the buttons are neither recreated nor moved to another parent.
    buttons_->setDirection(fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    buttons_->setSpacing(fits ? 10 : 8);
}
