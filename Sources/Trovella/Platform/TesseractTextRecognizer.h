#pragma once

#include "TextRecognizer.h"

// Tesseract's LSTM engine with the English model. TessBaseAPI is not
// thread-safe, so each calling thread gets its own engine, made on first use.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    TesseractTextRecognizer();
    QStringList recognize(const QString &imagePath) override;
};
