#pragma once

#include "TextRecognizer.h"

#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <functional>
#include <mutex>

// For tests: answers with the lines set for a file name; a file that does
// not exist fails as a real engine would.
class FakeTextRecognizer final : public TextRecognizer {
public:
    QStringList recognize(const QString &imagePath) override
    {
        ++calls;
        if (whileRecognizing)
            whileRecognizing();
        if (!QFileInfo(imagePath).isFile())
            throw TextRecognitionError(QStringLiteral("Could not read %1").arg(imagePath));
        std::lock_guard guard(mutex);
        return lines.value(QFileInfo(imagePath).fileName());
    }

    void setLines(const QString &fileName, const QStringList &text)
    {
        std::lock_guard guard(mutex);
        lines.insert(fileName, text);
    }

    std::atomic<int> calls = 0;
    // Runs on the recognising thread before each answer; set it before
    // recognition starts.
    std::function<void()> whileRecognizing;

private:
    std::mutex mutex;
    QHash<QString, QStringList> lines;
};
