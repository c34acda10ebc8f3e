#pragma once

#include "LibraryButtonStyle.h"

#include <QString>

#include <optional>

// Copies a text to the clipboard as the app's own write, then says so for
// 1.2 seconds: "Copied" in place of its title, or a check mark in place of
// its copy icon when it has no title.
class CopyButton : public LibraryButton {
    Q_OBJECT
public:
    static constexpr int feedbackMs = 1200;

    CopyButton(const QString &text, const std::optional<QString> &title, QWidget *parent = nullptr);

    QString copyText() const { return text_; }
    void setCopyText(const QString &text) { text_ = text; }
    bool copied() const { return copied_; }

    // Puts `text` on the clipboard as plain text and records the write as the
    // app's own, so clipboard capture never takes it into the library.
    static void copy(const QString &text);

private:
    void setCopied(bool copied);

    QString text_;
    std::optional<QString> title_;
    bool copied_ = false;
};
