#pragma once

#include "TextRecognizer.h"

// Tesseract's LSTM engine with the English model. TessBaseAPI is not
// thread-safe, so each calling thread gets its own engine, made on first use.
// Each call runs on the calling thread alone, without OpenMP helper threads.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    QStringList recognize(const QString &imagePath) override;
};
