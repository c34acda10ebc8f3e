#include "ShortcutRecorder.h"

#include "HotKeyCenter.h"
#include "TrovellaFont.h"
#include "TrovellaTheme.h"
#include "Workspace.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Becomes null by itself if the recorder it points to is destroyed, so active() cannot return a
// dangling pointer.
QPointer<ShortcutRecorder> activeRecorder;

constexpr int minimumLabelWidth = 98;

QFont labelFont()
{
    return TrovellaFont::system(13, QFont::Medium, TrovellaFont::Design::rounded);
}

// Pressing or releasing these alone records nothing and makes no sound.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
    case Qt::Key_unknown: return true;
    default: return false;
    }
}

} // namespace

ShortcutRecorder::ShortcutRecorder(Binding<Shortcut> shortcut, std::function<Shortcut()> other,
                                   HotKeyCenter &hotKeys, Workspace &workspace, QWidget *parent)
    : QAbstractButton(parent), shortcut_(std::move(shortcut)), other_(std::move(other)), hotKeys_(hotKeys),
      workspace_(workspace)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Click, then press a key combination that includes Ctrl, Alt or Super"));
    setAccessibleName(label());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (recording_)
            stop();
        else
            start();
    });
}

ShortcutRecorder::~ShortcutRecorder()
{
    // Runs while the binding and the hot-key reference are still members, because stop() reads the
    // label through one and resumes the other. The hot-key center must therefore outlive a
    // recorder that is recording.
    stop();
}

ShortcutRecorder *ShortcutRecorder::active()
{
    return activeRecorder.data();
}

QString ShortcutRecorder::label() const
{
    if (!recording_)
        return shortcut_.get ? shortcut_.get().display() : QString();
    return rejected_ ? QStringLiteral("Already used") : QStringLiteral("Press shortcut…");
}

void ShortcutRecorder::start()
{
    if (activeRecorder && activeRecorder != this)
        activeRecorder->stop();
    if (recording_)
        return;
    recording_ = true;
    rejected_ = false;
    activeRecorder = this;
    hotKeys_.suspend();
    qApp->installEventFilter(this);
    // Holding the keyboard brings combinations another program has grabbed
    // here too, so they can be refused instead of vanishing.
    grabKeyboard();
    appState_ = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            stop();
    });
    setAccessibleName(label());
    updateGeometry();
    update();
}

void ShortcutRecorder::stop()
{
    if (!recording_)
        return;
    recording_ = false;
    rejected_ = false;
    // Whichever recorder put itself there.
    activeRecorder = nullptr;
    releaseKeyboard();
    qApp->removeEventFilter(this);
    disconnect(appState_);
    hotKeys_.resume();
    setAccessibleName(label());
    updateGeometry();
    update();
}

void ShortcutRecorder::shortcutChanged()
{
    setAccessibleName(label());
    updateGeometry();
    update();
}

void ShortcutRecorder::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    stop();
}

bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted here, so no shortcut or menu acts on the press.
        event->accept();
        return true;
    case QEvent::KeyPress:
        event->accept();
        pressed(*static_cast<QKeyEvent *>(event));
        return true;
    case QEvent::KeyRelease:
        event->accept();
        return true;
    case QEvent::WindowDeactivate:
        // Qt sends this event to child widgets too; only the one for a window itself ends the
        // recording. It is passed on, unlike the key events.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            stop();
        return false;
    default: return false;
    }
}

void ShortcutRecorder::pressed(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Escape) {
        stop();
        return;
    }
    if (isModifierKey(event.key()))
        return;
    const std::optional<Shortcut> candidate = Shortcut::fromKeyEvent(event);
    if (!candidate) {
        workspace_.beep();
        return;
    }
    const Shortcut other = other_ ? other_() : Shortcut();
    if ((candidate->keyCode == other.keyCode && candidate->modifiers == other.modifiers)
        || hotKeys_.takenElsewhere(*candidate)) {
        rejected_ = true;
        setAccessibleName(label());
        updateGeometry();
        update();
        workspace_.beep();
        return;
    }
    if (shortcut_.set)
        shortcut_.set(*candidate);
    stop();
}

QSize ShortcutRecorder::sizeHint() const
{
    const int text = QFontMetrics(labelFont()).horizontalAdvance(label());
    const LibraryButtonStyle s = style();
    // A label 60 wide still gets 98 plus the padding on both sides; one 120 wide gets 120 plus the
    // padding, so longer labels widen the button.
    return QSize(qMax(minimumLabelWidth, text) + 2 * s.horizontalPadding(), s.height());
}

bool ShortcutRecorder::hitButton(const QPoint &pos) const
{
    return style().shape(rect()).contains(pos);
}

void ShortcutRecorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Look look = Look::of(this);
    const LibraryButtonStyle s = style();
    s.paint(painter, rect(), {}, look, isDown(), isEnabled());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(labelFont());
    painter.setPen(recording_ ? QColor(Qt::white) : look.primary());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, label());
}
