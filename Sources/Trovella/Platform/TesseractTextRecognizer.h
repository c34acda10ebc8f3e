#pragma once

#include "TextRecognizer.h"

// Tesseract's LSTM engine with the English model. TessBaseAPI is not
// thread-safe, so each calling thread gets its own engine, made on first use.
// Tesseract runs up to four OpenMP threads per call unless OMP_THREAD_LIMIT=1
// was in the environment when the process started: its OpenMP runtime reads
// the variable once, when it is loaded.
class TesseractTextRecognizer final : public TextRecognizer {
public:
    QStringList recognize(const QString &imagePath) override;
};
