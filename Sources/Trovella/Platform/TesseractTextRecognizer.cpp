#include "TesseractTextRecognizer.h"

#include "ImageTools.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>
#include <utility>

#include <dlfcn.h>

std::shared_ptr<TextRecognizer> TextRecognizer::createDefault()
{
    return std::make_shared<TesseractTextRecognizer>();
}

namespace {

struct Engine {
    tesseract::TessBaseAPI api;
    bool ready = false;
};

Engine &threadEngine()
{
    thread_local Engine engine;
    if (!engine.ready)
    {
        engine.ready = engine.api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
        // Its progress notes ("Estimating resolution …") are not ours to log.
        if (engine.ready)
            engine.api.SetVariable("debug_file", "/dev/null");
    }
    return engine;
}

// Tesseract's LSTM asks for four OpenMP threads in each call (a num_threads
// clause, which omp_set_num_threads cannot lower), and the runtime reads
// OMP_THREAD_LIMIT only when it is loaded. A nesting limit of zero, set on
// the calling thread, runs every parallel region of the call on that thread
// alone. The runtime is looked up so that a build without OpenMP still works.
void keepOpenMPOnThisThread()
{
    using SetMaxActiveLevels = void (*)(int);
    static const auto setMaxActiveLevels =
        reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setMaxActiveLevels)
        setMaxActiveLevels(0);
}

} // namespace

QStringList TesseractTextRecognizer::recognize(const QString &imagePath)
{
    ImageTools::raiseAllocationLimit();
    QImageReader reader(imagePath);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        throw TextRecognitionError(QStringLiteral("Could not read %1: %2").arg(imagePath, reader.errorString()));
    // Transparent pixels would read as black; recognise on white.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    } else {
        image = image.convertToFormat(QImage::Format_RGB888);
    }

    keepOpenMPOnThisThread();
    Engine &engine = threadEngine();
    if (!engine.ready)
        throw TextRecognitionError(QStringLiteral("The text recognition engine could not start (is tesseract-ocr-eng installed?)"));
    tesseract::TessBaseAPI &api = engine.api;
    // Layout analysis first: regions it finds to be pictures are not read
    // as text, where the single-block default reads a photo as letters.
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(image.constBits(), image.width(), image.height(), 3, int(image.bytesPerLine()));
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw TextRecognitionError(QStringLiteral("Text recognition failed for %1").arg(imagePath));
    }

    QStringList lines;
    QStringList words;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) && !words.isEmpty())
                lines << std::exchange(words, {}).join(u' ');
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!text || it->Confidence(tesseract::RIL_WORD) < minimumWordConfidence)
                continue;
            const QString word = QString::fromUtf8(text.get()).trimmed();
            if (std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
                words << word;
        } while (it->Next(tesseract::RIL_WORD));
    }
    if (!words.isEmpty())
        lines << words.join(u' ');
    api.Clear();
    return lines;
}
