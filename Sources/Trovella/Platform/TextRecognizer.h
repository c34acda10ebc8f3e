#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

// A failure to read an image or to run recognition on it.
class TextRecognitionError : public std::runtime_error {
public:
    explicit TextRecognitionError(const QString &description)
        : std::runtime_error(description.toStdString())
    {
    }
    QString description() const { return QString::fromStdString(what()); }
};

// Finds the text in an image file. Safe to call from several threads at once.
class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;

    // The lines of text in reading order; empty when the image holds none.
    // Throws TextRecognitionError when the file cannot be read as an image
    // or the engine fails.
    virtual QStringList recognize(const QString &imagePath) = 0;

    // Tesseract with the English model.
    static std::shared_ptr<TextRecognizer> createDefault();
};
