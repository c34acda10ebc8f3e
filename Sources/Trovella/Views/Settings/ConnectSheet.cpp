/*
 * Shows the form that connects a service or edits an existing connection, building its fields from
 * what the connector declares. Typed text goes into values_, and refresh() then decides whether
 * the confirm button is enabled. connectNow() hands the values to ConnectorCenter and waits for
 * its callback, which either accepts the dialog or shows the failure and allows another try.
 * working_ and failure_ hold the state of the attempt; refresh() turns them into what is visible,
 * so it must run after either changes while the sheet stays open.
 */
#include "ConnectSheet.h"

#include "AccessibleMarks.h"
#include "ConnectorCenter.h"
#include "IconNote.h"
#include "IconSet.h"
#include "LibraryButtonStyle.h"
#include "LibraryPalette.h"
#include "ProgressSpinner.h"
#include "SettingsCard.h"
#include "SettingsSymbol.h"
#include "ToneLabel.h"
#include "TrovellaFont.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

constexpr int sheetWidth = 490;

// The help link: its title beside an outward arrow, in the accent colour.
class HelpLink : public QAbstractButton {
public:
    HelpLink(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(title);
        setFont(TrovellaFont::system(TrovellaFont::callout));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The icon takes 16 and the gap 6, which is why paintEvent() starts the text at 22. A
        // title 100 wide and 14 high gives 124 by 18.
        return QSize(16 + 6 + metrics.horizontalAdvance(text()) + 2, qMax(16, metrics.height()) + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor accent = Look::of(this).accentColor();
        paintIcon(painter, TrovellaIcon::arrowSquareOut, QRectF(0, (height() - 16) / 2.0, 16, 16), accent);
        painter.setPen(accent);
        painter.setFont(font());
        QFont f = font();
        // The underline marks hover as well as keyboard focus.
        f.setUnderline(underMouse() || hasFocus());
        painter.setFont(f);
        painter.drawText(rect().adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
    void enterEvent(QEnterEvent *event) override
    {
        // The underline depends on underMouse(), so entering and leaving each ask for a repaint.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }
};

QLineEdit *textField(const QString &prompt, const QString &accessibleName, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(prompt);
    field->setAccessibleName(accessibleName);
    field->setFont(TrovellaFont::system(13));
    field->setMinimumHeight(28);
    return field;
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(TrovellaFont::system(13));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Each field needs more than spaces, with one exception: when editing, a secret may be blank,
// since its prompt says that empty keeps the current one. A blank secret therefore passes for an
// existing connection and fails for a new one.
bool ConnectSheet::isComplete(const Connector &connector, const QMap<QString, QString> &values, bool editing)
{
    for (const ConnectorField &field : connector.fields()) {
        if (field.isSecret && editing)
            continue;
        if (values.value(field.key).trimmed().isEmpty())
            return false;
    }
    return true;
}

// An existing connection goes by its own saved name, a new one by the connector's.
QString ConnectSheet::title(const ConnectionDraft &draft)
{
    return draft.existing ? QStringLiteral("Edit ") + draft.existing->name
                          : QStringLiteral("Connect ") + draft.connector->name();
}

ConnectSheet::ConnectSheet(ConnectorCenter &center, ConnectionDraft draft, Workspace &workspace, QWidget *parent)
    : QDialog(parent), center_(center), draft_(std::move(draft)), workspace_(workspace)
{
    setObjectName(QStringLiteral("connectSheet"));
    // The draft parameter has been moved from by now, so the constructor's body reads draft_
    // instead.
    setWindowTitle(title(draft_));
    setWindowModality(Qt::WindowModal);
    // A window keeps the app's palette unless told: this one takes the
    // settings window's, whose highlight (field focus included) is the accent.
    setAttribute(Qt::WA_WindowPropagation);
    // Starts from the saved config, so values the user leaves untouched are still passed on by
    // connectNow().
    if (draft_.existing)
        values_ = draft_.existing->config;
    const Connector &connector = *draft_.connector;
    const bool editing = draft_.existing.has_value();

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SettingsSymbol(connector.icon(), this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *heading = new QLabel(title(draft_), this);
    heading->setFont(TrovellaFont::system(19, QFont::DemiBold));
    AccessibleMarks::heading(heading);
    auto *summary = new ToneLabel(connector.summary(), Tone::secondary, TrovellaFont::system(TrovellaFont::callout), this);
    summary->setWordWrap(true);
    titles->addWidget(heading);
    titles->addWidget(summary);
    header->addLayout(titles, 1);
    stack->addLayout(header);

    // Fields.
    auto *fieldsBox = new QWidget(this);
    auto *grid = new QGridLayout(fieldsBox);
    grid->setContentsMargins(14, 14, 14, 14);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    int line = 0;
    for (const ConnectorField &spec : connector.fields()) {
        // A secret being edited is not filled in; the prompt tells the user that leaving it empty
        // is fine.
        const QString prompt = spec.isSecret && editing ? QStringLiteral("Leave empty to keep the current one")
                                                        : spec.placeholder;
        QLineEdit *field = textField(prompt, spec.label, fieldsBox);
        if (spec.isSecret) {
            field->setEchoMode(QLineEdit::Password);
            // A secret never goes through the input method's history or the
            // selection clipboard.
            field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
        } else {
            field->setText(values_.value(spec.key));
        }
        // textEdited reports the user's typing but not setText(), so text set from code does not
        // reach values_. The key is copied because spec lasts only for this pass of the loop.
        connect(field, &QLineEdit::textEdited, this, [this, key = spec.key](const QString &text) {
            values_.insert(key, text);
            refresh();
        });
        fields_.insert(spec.key, field);
        grid->addWidget(fieldLabel(spec.label, fieldsBox), line, 0);
        grid->addWidget(field, line, 1);
        ++line;
    }
    name_ = textField(QStringLiteral("Optional"), QStringLiteral("Name"), fieldsBox);
    // The name is kept out of values_ and is never required; connectNow() reads it straight from
    // the field.
    if (editing)
        name_->setText(draft_.existing->name);
    grid->addWidget(fieldLabel(QStringLiteral("Name"), fieldsBox), line, 0);
    grid->addWidget(name_, line, 1);
    grid->setColumnStretch(1, 1);
    stack->addWidget(new SettingsCard(fieldsBox, this));

    // Help.
    if (const auto help = connector.help()) {
        auto *helpStack = new QVBoxLayout;
        helpStack->setSpacing(3);
        if (help->note) {
            auto *note = new ToneLabel(*help->note, Tone::secondary, TrovellaFont::system(TrovellaFont::callout), this);
            note->setWordWrap(true);
            helpStack->addWidget(note);
        }
        auto *link = new HelpLink(help->title, this);
        link->setAccessibleName(help->title);
        link->setToolTip(help->url.toString());
        // The address is copied into the handler because help goes out of scope before a click can
        // happen.
        connect(link, &QAbstractButton::clicked, this, [this, url = help->url] { workspace_.open(url); });
        helpStack->addWidget(link, 0, Qt::AlignLeft);
        stack->addLayout(helpStack);
    }

    // Failure.
    failureLabel_ = new IconNote(QString(), TrovellaIcon::warning, 16, Tone::red,
                                 TrovellaFont::system(TrovellaFont::callout), this);
    failureLabel_->hide();
    stack->addWidget(failureLabel_);

    // Buttons.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    spinner_ = new ProgressSpinner(16, this);
    spinner_->hide();
    buttons->addWidget(spinner_);
    cancel_ = new LibraryButton(QStringLiteral("Cancel"), LibraryButtonStyle(false, false), this);
    // An auto-default button takes over Enter while it has focus. Turning that off for Cancel
    // leaves Enter to the confirm button.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    confirm_ = new LibraryButton(editing ? QStringLiteral("Save") : QStringLiteral("Connect"),
                                 LibraryButtonStyle(true, false), this);
    confirm_->setDefault(true);
    connect(confirm_, &QAbstractButton::clicked, this, &ConnectSheet::connectNow);
    buttons->addWidget(confirm_);
    stack->addLayout(buttons);

    setFixedWidth(sheetWidth);
    // Runs last because it touches the spinner, the failure note and the confirm button, and sizes
    // the sheet by its finished layout.
    refresh();
}

QLineEdit *ConnectSheet::field(const QString &key) const
{
    // Gives null for a key the connector does not declare.
    return fields_.value(key);
}

bool ConnectSheet::isComplete() const
{
    return isComplete(*draft_.connector, values_, draft_.existing.has_value());
}

void ConnectSheet::connectNow()
{
    // Holds for any caller, not just the button: one attempt at a time, and none with a required
    // field blank.
    if (working_ || !isComplete())
        return;
    // Set before the center is called, so a callback that runs at once would still leave working_
    // false at the end. Clearing failure_ takes the last attempt's message away while the new one
    // runs.
    working_ = true;
    failure_.reset();
    refresh();
    // The sheet may be gone (cancelled, or its window closed) when the
    // attempt ends; the center still stores a success and syncs it.
    QPointer<ConnectSheet> self(this);
    center_.connect(draft_.connector, name_->text(), values_, draft_.existing,
                    [self](const std::optional<QString> &error) {
                        // The guarded pointer turns null when the sheet is destroyed, and then
                        // there is nothing left to update.
                        if (!self)
                            return;
                        if (!error) {
                            self->accept();
                            self->working_ = false;
                            return;
                        }
                        // The sheet stays open with the typed values in place; clearing working_
                        // before refresh() enables the confirm button for another try.
                        self->failure_ = *error;
                        self->working_ = false;
                        self->refresh();
                    });
}

// Runs after each edit as well as when an attempt starts or fails, because all of these can change
// the confirm button, the note or the height.
void ConnectSheet::refresh()
{
    spinner_->setVisible(working_);
    failureLabel_->setVisible(failure_.has_value());
    if (failure_)
        failureLabel_->setText(*failure_);
    confirm_->setEnabled(!working_ && isComplete());
    // The width is fixed; the height follows the content, wrapped lines included.
    layout()->activate();
    // The layout is activated first so that a failure note just shown or hidden is counted in this
    // height.
    setFixedHeight(heightForWidth(sheetWidth));
}

void ConnectSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Look::of(this).resolve(LibraryPalette::canvas));
}
