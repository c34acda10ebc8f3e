/*
 * Shows one item in a scrolling column: title, preview, actions, note, recognised text,
 * description and details. The constructor builds the widgets, connects the editors and then runs
 * the refresh methods, which setItem() later calls again for the parts that changed. Edits travel
 * the other way: each change to the title or the note is compared with the last known text and
 * written to the library under the item's id. Closing and deleting are left to the callbacks
 * passed in.
 */
#include "InspectorView.h"

#include "AccessibleMarks.h"
#include "ActionsBar.h"
#include "AdaptivePalette.h"
#include "AnimatedImage.h"
#include "CaptureDate.h"
#include "Divider.h"
#include "FavoriteButton.h"
#include "IconView.h"
#include "ItemDisplay.h"
#include "ItemPreview.h"
#include "LibraryButtonStyle.h"
#include "LibraryPalette.h"
#include "LibraryStore.h"
#include "PaletteBackground.h"
#include "PlainTextLoader.h"
#include "PreviewHeight.h"
#include "ProgressSpinner.h"
#include "RoundedFrame.h"
#include "ThumbnailView.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "IconSet.h"

#include <QAbstractButton>
#include <QTextDocument>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

namespace {

constexpr int bodyFontSize = 13;
// Texts longer than this (in UTF-16 units) are laid into their editor off the UI thread.
constexpr qsizetype largeText = 200000;

// An editor without frame or background of its own, on a surface behind it.
void makePlain(QPlainTextEdit *editor, const std::optional<AdaptiveColor> &background)
{
    editor->setFrameShape(QFrame::NoFrame);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    AdaptivePalette::bind(editor, {{QPalette::Base, background}, {QPalette::PlaceholderText, LibraryPalette::muted}});
}

// The editor's text as typed: toPlainText() would turn no-break spaces into
// spaces and line separators into line feeds.
QString typedText(const QPlainTextEdit *editor)
{
    // The raw text separates paragraphs with U+2029. Only that character becomes a line feed;
    // everything else stays as it was typed.
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// The round close button in the header.
class CloseButton : public QAbstractButton {
public:
    explicit CloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(23, 23);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Close inspector"));
        // The button has a drawn cross and no text, so assistive tools need this name.
        setAccessibleName(QStringLiteral("Close inspector"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Look look = Look::of(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.resolve(LibraryPalette::inset));
        painter.drawEllipse(QRectF(rect()));
        // The 11 wide cross is centred in the button: 6 + 11 + 6 = 23.
        SystemSymbol::paint(QStringLiteral("xmark"), painter, QRectF(6, 6, 11, 11), look.resolve(LibraryPalette::muted));
    }
};

// Returns a group without a parent, which ActionsBar then takes as its child. The layout makes the
// buttons children of the group.
QWidget *buttonGroup(const QList<QWidget *> &buttons)
{
    auto *group = new QWidget;
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ActionsBar::spacing);
    for (QWidget *button : buttons)
        row->addWidget(button);
    // Fixed at the size needed now. When a button's text changes later, the size has to be set
    // again, as the copied_ handler does.
    group->setFixedSize(group->sizeHint());
    return group;
}

} // namespace

// A text field as high as its wrapped lines, up to maxLines. The height is worked out again after
// each text change and each resize, since both can change the number of lines.
GrowingTextField::GrowingTextField(const QString &text, const QFont &font, int maxLines, QWidget *parent)
    : QPlainTextEdit(text, parent), maxLines_(maxLines)
{
    setFont(font);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextField::fitHeight);
    fitHeight();
}

QSize GrowingTextField::sizeHint() const
{
    // Reports the height that fitHeight() has set, so layouts don't fall back on the editor's much
    // taller default.
    return QSize(QPlainTextEdit::sizeHint().width(), height());
}

void GrowingTextField::keyPressEvent(QKeyEvent *event)
{
    // A title is one paragraph.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting the event also stops the key from travelling on to a parent widget.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingTextField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // Runs after the base class has handled the new size, because the line count depends on the
    // wrap width.
    fitHeight();
}

void GrowingTextField::fitHeight()
{
    int lines = 0;
    // Counts the wrapped lines of each paragraph. A paragraph that has not been laid out yet may
    // report no lines, so each counts as at least one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = qBound(1, lines, maxLines_);
    // Two lines with a spacing of 25 and no frame give 2 * 25 + 0 + 4 = 54.
    const int height = lines * fontMetrics().lineSpacing() + 2 * frameWidth() + 4;
    // Setting the height causes another resize event, which calls this method again; the
    // comparison ends that loop once the height is right.
    if (this->height() != height) {
        setFixedHeight(height);
        updateGeometry();
    }
}

QString InspectorView::headerText(const Item &item)
{
    // The capture method goes before the kind here: a snip is headed "Snip" whatever its kind.
    if (item.method == CaptureMethod::snip)
        return QStringLiteral("Snip");
    return label(item.kind);
}

QList<QPair<QString, QString>> InspectorView::details(const Item &item)
{
    // The order here is the order on screen. Source appears only when the item has one, and
    // Dimensions only for images, for example 800 × 600.
    QList<QPair<QString, QString>> rows;
    rows.append({QStringLiteral("Kind"), label(item.kind)});
    rows.append({QStringLiteral("Captured"), captureDate(item.createdAt, true)});
    rows.append({QStringLiteral("Method"), label(item.method)});
    if (item.sourceApp)
        rows.append({QStringLiteral("Source"), *item.sourceApp});
    if (item.kind == ItemKind::image)
        rows.append({QStringLiteral("Dimensions"),
                     QString::number(item.width) + QStringLiteral(" \u00D7 ") + QString::number(item.height)});
    rows.append({QStringLiteral("ID"), item.id});
    return rows;
}

bool InspectorView::playsAnimation(const Item &item)
{
    // The name is tested before it is dereferenced. makePreview() dereferences assetURL() relying
    // on this result, so the last test has to stay.
    return item.assetName && item.assetName->endsWith(QLatin1String(".gif")) && item.assetURL().has_value();
}

InspectorView::InspectorView(LibraryStore &library, const Item &item, Action onClose, Action onDelete,
                             QWidget *parent)
    : QScrollArea(parent), library_(library), item_(item), onClose_(std::move(onClose)),
      onDelete_(std::move(onDelete)), note_(this, item.note), title_(this, item.title), copied_(this, false)
{
    setObjectName(QStringLiteral("inspector"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new PaletteBackground(LibraryPalette::canvas);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(18, 18, 18, 18);
    column_->setSpacing(18);
    column_->setAlignment(Qt::AlignTop);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(7);
    header->addWidget(new IconView(ItemDisplay::icon(item_), 17, std::nullopt, content));
    header->addWidget(new ToneLabel(headerText(item_), Tone::muted, TrovellaFont::system(13, QFont::DemiBold), content));
    header->addStretch(1);
    auto *close = new CloseButton(content);
    connect(close, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (onClose_)
            onClose_();
    });
    header->addWidget(close);
    column_->addLayout(header);

    // Title, and a link's URL drawn up under it.
    auto *titleBlock = new QVBoxLayout;
    // A gap of 8 in place of the column's 18 keeps the URL close to the title.
    titleBlock->setSpacing(18 - 10);
    titleField_ = new GrowingTextField(title_.value(), TrovellaFont::system(21, QFont::Bold), 3, content);
    titleField_->setPlaceholderText(QStringLiteral("Title"));
    titleField_->setAccessibleName(QStringLiteral("Title"));
    makePlain(titleField_, std::nullopt);
    titleBlock->addWidget(titleField_);
    if (item_.kind == ItemKind::link) {
        auto *url = new ToneLabel(item_.text, Tone::secondary, TrovellaFont::system(TrovellaFont::callout), content);
        url->setWordWrap(true);
        url->setTextInteractionFlags(Qt::TextSelectableByMouse);
        titleBlock->addWidget(url);
    }
    column_->addLayout(titleBlock);

    column_->addWidget(makePreview());

    // Actions.
    copyButton_ = new LibraryButton(QStringLiteral("Copy"), TrovellaIcon::copy, 16, LibraryButtonStyle(true, true));
    connect(copyButton_, &QAbstractButton::clicked, this, &InspectorView::copy);
    // Room for "Copied" from the start, so the buttons beside it stay put.
    copyButton_->setText(QStringLiteral("Copied"));
    copyButton_->setTrovellaIcon(TrovellaIcon::check, 16);
    copyButton_->setMinimumWidth(copyButton_->sizeHint().width());
    // Back to the normal face; the minimum width measured for "Copied" remains.
    copyButton_->setText(QStringLiteral("Copy"));
    copyButton_->setTrovellaIcon(TrovellaIcon::copy, 16);
    QList<QWidget *> primary{copyButton_};
    // Text items get no Open button.
    if (item_.kind != ItemKind::text) {
        auto *open = new LibraryButton(QStringLiteral("Open"), TrovellaIcon::arrowSquareOut, 16,
                                       LibraryButtonStyle(false, true));
        // Reads item_ at the time of the click, so the library gets the item as last passed to
        // setItem().
        connect(open, &QAbstractButton::clicked, this, [this] { library_.open(item_); });
        primary << open;
    }
    auto *favorite = new FavoriteButton;
    favoriteButton_ = favorite;
    // The click only tells the library. The star is set by refreshFavorite(), once setItem()
    // brings an item whose favourite state has changed.
    connect(favorite, &QAbstractButton::clicked, this, [this] { library_.toggleFavorite(item_); });
    auto *remove = new LibraryButton(QString(), TrovellaIcon::trash, 16, LibraryButtonStyle(false, true));
    remove->setToolTip(QStringLiteral("Delete item"));
    remove->setAccessibleName(QStringLiteral("Delete item"));
    connect(remove, &QAbstractButton::clicked, this, [this] {
        if (onDelete_)
            onDelete_();
    });
    column_->addWidget(new ActionsBar(buttonGroup(primary), buttonGroup({favorite, remove}), content));

    // The note.
    noteEditor_ = new QPlainTextEdit(note_.value());
    noteEditor_->setPlaceholderText(QStringLiteral("Why did you save this?"));
    noteEditor_->setAccessibleName(QStringLiteral("Your Note"));
    noteEditor_->setFont(TrovellaFont::system(bodyFontSize));
    noteEditor_->setTabChangesFocus(true);
    noteEditor_->document()->setDocumentMargin(6);
    makePlain(noteEditor_, LibraryPalette::surface);
    noteEditor_->setMinimumHeight(84);
    noteEditor_->setFixedHeight(96);
    // The frame paints the same surface colour as the editor, so its rounded corners and the text
    // area look like one piece.
    auto *noteFrame = new RoundedFrame(noteEditor_, RoundedFrame::Style{10, LibraryPalette::surface,
                                                                        LibraryPalette::canvas, true});
    noteFrame->setFixedHeight(96);
    column_->addWidget(section(QStringLiteral("Your Note"), noteFrame));

    if (item_.kind == ItemKind::image) {
        // The empty widget is a placeholder at layout index 1, which the first
        // refreshRecognizedText() replaces.
        ocrSection_ = section(QStringLiteral("Text in Image"), new QWidget);
        column_->addWidget(ocrSection_);
    }
    descriptionText_ = new ToneLabel(QString(), Tone::secondary, TrovellaFont::system(TrovellaFont::callout));
    descriptionText_->setWordWrap(true);
    descriptionText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    descriptionSection_ = section(QStringLiteral("Generated Description"), descriptionText_);
    // Added for every kind of item; refreshDescription() hides the whole section while there is no
    // description.
    column_->addWidget(descriptionSection_);
    column_->addWidget(new Divider(Qt::Horizontal, content));

    auto *detailsWidget = new QWidget;
    detailsGrid_ = new QGridLayout(detailsWidget);
    detailsGrid_->setContentsMargins(0, 0, 0, 0);
    detailsGrid_->setHorizontalSpacing(16);
    detailsGrid_->setVerticalSpacing(9);
    // The value column takes all the spare width, which leaves long values the most room to wrap.
    detailsGrid_->setColumnStretch(1, 1);
    column_->addWidget(section(QStringLiteral("Details"), detailsWidget));
    // The scroll area takes ownership of the content, and so of the widgets inside it.
    setWidget(content);
    // The scroll area makes its widget opaque; the canvas paints itself.
    content->setAutoFillBackground(false);

    // Saved as typed: one write per change, none for the text we started with.
    connect(titleField_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = typedText(titleField_);
        // textChanged can also fire when only the formatting changed; equal text ends here without
        // a write.
        if (text == title_.value())
            return;
        // Updated before the library is called, so another signal with the same text finds nothing
        // new to save.
        title_ = text;
        library_.setTitle(item_.id, text);
    });
    connect(noteEditor_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = typedText(noteEditor_);
        // Works as for the title: the text is compared first, then remembered, then written.
        if (text == note_.value())
            return;
        note_ = text;
        library_.setNote(item_.id, text);
    });
    // Both copy() and its timer only set copied_; the button's look is changed in this one place.
    copied_.onChange = [this] {
        copyButton_->setText(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy"));
        copyButton_->setTrovellaIcon(copied_ ? TrovellaIcon::check : TrovellaIcon::copy, 16);
        // Its group keeps the button's ideal size.
        QWidget *group = copyButton_->parentWidget();
        // buttonGroup() fixed the size for the earlier text, so it is measured again here.
        group->setFixedSize(group->sizeHint());
    };

    // Fills the parts that can change later. ocrSection_, descriptionText_ and detailsGrid_ must
    // exist by now.
    refreshFavorite();
    refreshRecognizedText();
    refreshDescription();
    refreshDetails();
}

QWidget *InspectorView::makePreview()
{
    switch (item_.kind) {
    case ItemKind::image: {
        QWidget *picture = nullptr;
        // The animated picture needs the asset file itself; any other image is shown through its
        // thumbnail.
        if (playsAnimation(item_))
            picture = new AnimatedImage(*item_.assetURL());
        else
            picture = new ThumbnailView(item_, ContentMode::fit);
        auto *frame = new RoundedFrame(picture, RoundedFrame::Style{11, LibraryPalette::inset, LibraryPalette::canvas, true});
        frame->setFixedHeight(190);
        connect(frame, &RoundedFrame::doubleClicked, this, [this] { library_.open(item_); });
        return frame;
    }
    case ItemKind::text: {
        auto *text = new QPlainTextEdit;
        text->setReadOnly(true);
        text->setFont(TrovellaFont::system(TrovellaFont::callout));
        text->document()->setDocumentMargin(10);
        // A text of exactly 200000 units is still set directly. For longer ones the loader's
        // function captures its own copy of the text, so it does not depend on item_ while it
        // runs.
        if (item_.text.size() <= largeText)
            text->setPlainText(item_.text);
        else
            PlainTextLoader::load(text, [content = item_.text] { return content; });
        makePlain(text, LibraryPalette::surface);
        // Has to follow setReadOnly(), which sets interaction flags of its own; this adds
        // selection by keyboard.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        auto *frame = new RoundedFrame(text, RoundedFrame::Style{11, LibraryPalette::surface, LibraryPalette::canvas, true});
        // Images and links get fixed heights of 190 and 130, but no height is set here for text.
        new PreviewHeight(text, frame, item_.text);
        previewText_ = text;
        return frame;
    }
    case ItemKind::link: {
        auto *frame = new RoundedFrame(new ItemPreview(item_, false, true),
                                       RoundedFrame::Style{11, std::nullopt, LibraryPalette::canvas, false});
        frame->setFixedHeight(130);
        return frame;
    }
    }
    // Reached only by a kind outside the cases above. The caller adds the result to a layout, so
    // it must not be null.
    return new QWidget;
}

// Puts the heading at layout index 0 and the content at index 1; refreshRecognizedText() relies on
// these positions. The section becomes the content's parent.
QWidget *InspectorView::section(const QString &title, QWidget *content)
{
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = new ToneLabel(title, Tone::primary, TrovellaFont::system(13, QFont::DemiBold), section);
    AccessibleMarks::heading(heading);
    column->addWidget(heading);
    content->setParent(section);
    column->addWidget(content);
    return section;
}

void InspectorView::copy()
{
    // If the copy fails, the button does not claim success.
    if (!library_.copy(item_))
        return;
    copied_ = true;
    // Each copy has its own timer; the first to end clears the confirmation.
    QTimer::singleShot(copiedMilliseconds, this, [this] { copied_ = false; });
}

// Takes a newer state of the item shown and refreshes only what differs. The title and note
// editors are left alone, so an update from the library doesn't replace text or move the cursor
// while the user types.
void InspectorView::setItem(const Item &item)
{
    // The editors and the preview were built for one item, so an item with another id is ignored.
    if (item.id != item_.id)
        return;
    // The old state is kept for the comparisons, because the refresh methods read item_ and need
    // it to hold the new one already.
    const Item previous = item_;
    item_ = item;
    if (previous.favorite != item.favorite)
        refreshFavorite();
    if (previous.ocrDone != item.ocrDone || previous.ocrText != item.ocrText)
        refreshRecognizedText();
    if (previous.aiDescription != item.aiDescription)
        refreshDescription();
    // Covers the details that are compared for changes. A further row in details() whose value can
    // change needs its own test here.
    if (previous.sourceApp != item.sourceApp || previous.width != item.width || previous.height != item.height)
        refreshDetails();
}

void InspectorView::refreshFavorite()
{
    favoriteButton_->setFavorite(item_.favorite);
}

void InspectorView::refreshRecognizedText()
{
    // Only images have this section.
    if (!ocrSection_)
        return;
    // 0 while recognition is still to finish, 1 when it finished without text, 2 when there is
    // text to show. Text that arrives before ocrDone is set still counts as 0.
    const int state = !item_.ocrDone ? 0 : (item_.ocrText.isEmpty() ? 1 : 2);
    QWidget *content = nullptr;
    if (state == 0) {
        content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new ProgressSpinner(14, content));
        row->addWidget(new ToneLabel(QStringLiteral("Reading text\u2026"), Tone::secondary,
                                     TrovellaFont::system(TrovellaFont::callout), content));
        row->addStretch(1);
    } else if (state == 1) {
        content = new ToneLabel(QStringLiteral("No text found."), Tone::muted, TrovellaFont::system(TrovellaFont::callout));
    } else {
        auto *text = new ToneLabel(item_.ocrText, Tone::secondary, TrovellaFont::system(TrovellaFont::callout));
        // Keeps a long result from pushing the description and the details far down.
        text->setMaxLines(14);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content = text;
    }
    auto *layout = static_cast<QVBoxLayout *>(ocrSection_->layout());
    // Index 1 holds the placeholder or the previous content. takeAt() only detaches the layout
    // item, so the widget and the item are both deleted by hand; otherwise the old content would
    // stay visible under the new one.
    if (ocrContent_ || layout->count() > 1) {
        QLayoutItem *old = layout->takeAt(1);
        delete old->widget();
        delete old;
    }
    content->setParent(ocrSection_);
    layout->addWidget(content);
    ocrContent_ = content;
    ocrState_ = state;
}

void InspectorView::refreshDescription()
{
    descriptionText_->setText(item_.aiDescription);
    // Hides the heading along with the text, so no empty section is left behind.
    descriptionSection_->setVisible(!item_.aiDescription.isEmpty());
}

void InspectorView::refreshDetails()
{
    // Empties the grid before it is filled again, until takeAt() returns null. Deleting only the
    // layout items would leave the old labels on screen.
    while (QLayoutItem *old = detailsGrid_->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    const QFont font = TrovellaFont::system(TrovellaFont::callout);
    int row = 0;
    for (const auto &[name, value] : details(item_)) {
        // Created without a parent; adding the labels to the grid gives them to the details
        // widget.
        auto *key = new ToneLabel(name, Tone::secondary, font);
        auto *text = new ToneLabel(value, Tone::primary, font);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        detailsGrid_->addWidget(key, row, 0, Qt::AlignLeft | Qt::AlignBaseline);
        // The whole column, not the label's own guess at a width: a wrapped
        // value gets the height of all its lines.
        detailsGrid_->addWidget(text, row, 1, Qt::AlignBaseline);
        ++row;
    }
}
