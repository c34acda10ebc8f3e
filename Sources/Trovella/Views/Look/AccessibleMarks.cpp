/*
 * Gives chosen widgets another accessibility role without subclassing them. A dynamic property on
 * the widget holds the mark, and a factory registered once with Qt reads it and returns the
 * matching interface.
 */
#include "AccessibleMarks.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QWidget>

namespace {

constexpr char markProperty[] = "trovellaAccessibleMark";

class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
    // An explicit accessible name wins over a label's text; other widgets and other kinds of text
    // use Qt's default.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            if (!name.isEmpty())
                return name;
            if (const auto *label = qobject_cast<const QLabel *>(widget()))
                return label->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

class DecorationAccessible final : public QAccessibleWidget {
public:
    explicit DecorationAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Reported as invisible to assistive tools only; the widget is still painted.
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface *markedAccessible(const QString &className, QObject *object)
{
    // Asked once per class of the object's hierarchy: answer for the most derived.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    const QByteArray mark = object->property(markProperty).toByteArray();
    auto *widget = static_cast<QWidget *>(object);
    if (mark == "heading")
        return new HeadingAccessible(widget);
    if (mark == "decoration")
        return new DecorationAccessible(widget);
    // Null leaves an unmarked widget to Qt's other factories and its default interface.
    return nullptr;
}

void mark(QWidget *widget, const char *kind)
{
    // A static initializer runs once, so repeated marks do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(markedAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // Set before the query below, which creates an interface if none exists: without the property
    // it would be a plain one.
    widget->setProperty(markProperty, QByteArray(kind));
    // The widget's construction (its text set, say) may have made and kept
    // its plain interface already: drop it, so the next one is the marked one.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && made->role() != (qstrcmp(kind, "heading") == 0 ? QAccessible::Heading : QAccessible::Graphic))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

namespace AccessibleMarks {

void heading(QWidget *widget)
{
    mark(widget, "heading");
}

void decoration(QWidget *widget)
{
    mark(widget, "decoration");
}

} // namespace AccessibleMarks
