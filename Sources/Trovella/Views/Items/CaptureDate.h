#pragma once

#include <QString>

// When an item was captured, as the lists and the inspector show it: the
// locale's abbreviated date ("Nov 14, 2023") and, with `withTime`, its short
// time ("10:13 PM"). The C locale reads as US English.
QString captureDate(double createdAt, bool withTime);
