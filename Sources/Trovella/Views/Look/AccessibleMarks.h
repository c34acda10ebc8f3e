#pragma once

class QWidget;

// What assistive technology is told about a widget beyond its own class.
namespace AccessibleMarks {

// A heading: reported with the heading role, its name the shown text.
void heading(QWidget *widget);
// Decoration only (an icon tile, a name the control beside it already
// says): screen readers pass over it.
void decoration(QWidget *widget);

} // namespace AccessibleMarks
