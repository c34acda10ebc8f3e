#include "TesseractTextRecognizer.h"

#include "ImageTools.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>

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
    api.SetImage(image.constBits(), image.width(), image.height(), 3, int(image.bytesPerLine()));
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        throw TextRecognitionError(QStringLiteral("Text recognition failed for %1").arg(imagePath));
    }

    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            const QString line = QString::fromUtf8(text.get()).trimmed();
            if (!line.isEmpty())
                lines << line;
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return lines;
}
