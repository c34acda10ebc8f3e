/*
 * Lets a test report a clipboard change on demand through the inherited bump().
 */
#pragma once

#include "ClipboardChangeCounter.h"

// Driven by tests.
class FakeClipboardChangeCounter final : public ClipboardChangeCounter {
    Q_OBJECT
public:
    using ClipboardChangeCounter::ClipboardChangeCounter;
    void change() { bump(); }
};
