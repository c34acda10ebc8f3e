#pragma once

#include <QWidget>

class CaptureSettings;
class ToneLabel;

// The desktop's refusal of a global shortcut, beside wherever that shortcut
// is shown: an orange warning icon and the warning's text. Hidden while
// there is nothing to warn about.
class ShortcutWarning : public QWidget {
    Q_OBJECT
public:
    // Which refusals it shows: either shortcut's, or only the snip shortcut's.
    enum class Scope { any, snip };

    ShortcutWarning(CaptureSettings &settings, Scope scope, QWidget *parent = nullptr);

    ToneLabel *label() const { return text_; }
    // Whether the settings carry a refusal this warning shows.
    static bool applies(const CaptureSettings &settings, Scope scope);

private:
    void refresh();

    CaptureSettings &settings_;
    Scope scope_;
    ToneLabel *text_;
};
