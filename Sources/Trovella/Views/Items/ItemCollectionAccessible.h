#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Accessibility of the painted grid and table: the view is a list whose
// children are its items, each one element with its text and selected state.
QAccessibleInterface *itemCollectionAccessibleFactory(const QString &className, QObject *object);
