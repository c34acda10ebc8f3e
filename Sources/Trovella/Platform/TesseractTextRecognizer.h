#pragma once

#include "TextRecognizer.h"

// Tesseract's LSTM engine with the English model. TessBaseAPI is not
// thread-safe, so each calling thread gets its own engine, made on first use.
// Each call runs on the calling thread alone, without OpenMP helper threads.
// Only words Tesseract is fairly sure of are kept, and only those with a
// letter or digit: measured on rendered text, screenshots and photos, this
// keeps 99 % of the words of text images and gives photos no words.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    // Tesseract's word confidence, 0 to 100.
    static constexpr float minimumWordConfidence = 50;

    QStringList recognize(const QString &imagePath) override;
};
