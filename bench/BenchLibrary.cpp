/*
 * Builds a large set of made-up items and inserts them into a database. Words first makes a
 * vocabulary, then items() draws titles, texts, recognised text and notes from it. The vocabulary
 * and the items have separate generators with fixed seeds, so adding or removing a draw in one
 * leaves the other's sequence alone but shifts everything drawn after it in its own.
 */
#include "BenchLibrary.h"

#include "Database.h"
#include "Hashing.h"

#include <QStringList>

#include <random>

namespace {

// Pronounceable words with a Zipf-like spread, so prefixes hit many items.
class Words {
public:
    Words()
    {
        const char *onsets[] = {"b", "c", "d", "f", "g", "l", "m", "n", "p", "r", "s", "t", "v", "pr", "st", "tr", "cl", "gr"};
        const char *vowels[] = {"a", "e", "i", "o", "u", "ai", "ou", "ea"};
        const char *codas[] = {"", "n", "r", "s", "t", "l", "nd", "ck", "m"};
        std::mt19937 rng(7);
        // Counts entries, not distinct words: the same word may be added twice.
        while (vocabulary.size() < 4000) {
            QString word;
            const int syllables = 1 + int(rng() % 3);
            for (int s = 0; s < syllables; ++s)
                word += QLatin1String(onsets[rng() % std::size(onsets)]) + QLatin1String(vowels[rng() % std::size(vowels)])
                        + QLatin1String(codas[rng() % std::size(codas)]);
            vocabulary.push_back(word);
        }
        std::vector<double> weights;
        // The word at index i weighs 1 / (i + 1): 1, 1/2, 1/3 and so on down to 1/4000. They add
        // up to about 8.87, so the first entry makes up about 11% of all draws.
        for (size_t i = 0; i < vocabulary.size(); ++i)
            weights.push_back(1.0 / double(i + 1));
        pick = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }
    QString sentence(std::mt19937 &rng, int count)
    {
        QStringList words;
        for (int i = 0; i < count; ++i)
            words << vocabulary[pick(rng)];
        QString text = words.join(QLatin1Char(' '));
        // A count of 0 gives an empty text, which has no first letter to raise.
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }
    std::vector<QString> vocabulary;

private:
    std::discrete_distribution<size_t> pick;
};

} // namespace

namespace BenchLibrary {

std::vector<Item> items()
{
    Words words;
    std::mt19937 rng(42);
    std::vector<Item> items;
    items.reserve(itemCount);
    const double start = 1.7e9;
    for (int i = 0; i < itemCount; ++i) {
        Item item;
        item.id = Item::newID();
        // Items are 37 seconds apart in rising order, so the whole library spans about 43 days.
        item.createdAt = start + i * 37.0;
        item.title = words.sentence(rng, 3 + int(rng() % 6));
        // One draw out of ten values picks the kind: four are images, three links and three texts.
        switch (rng() % 10) {
        case 0: case 1: case 2: case 3: // images: snips and copies, with recognised text
            item.kind = ItemKind::image;
            item.method = rng() % 2 ? CaptureMethod::snip : CaptureMethod::clipboard;
            item.assetName = item.id + QStringLiteral(".png");
            item.width = 1440;
            item.height = 900;
            item.ocrText = words.sentence(rng, int(rng() % 120));
            item.ocrDone = true;
            item.hash = Hashing::sha256(QStringLiteral("image:%1").arg(i));
            break;
        case 4: case 5: case 6: // links
            item.kind = ItemKind::link;
            item.method = rng() % 3 ? CaptureMethod::clipboard : CaptureMethod::connector;
            // These indexes are drawn evenly, not by weight. The running number at the end keeps
            // every address, and so its hash, different.
            item.text = QStringLiteral("https://%1.example.com/%2/%3").arg(words.vocabulary[rng() % 300],
                                                                          words.vocabulary[rng() % 2000]).arg(i);
            item.hash = Hashing::sha256(QStringLiteral("link:") + item.text);
            break;
        default: // text bodies
            item.kind = ItemKind::text;
            item.method = CaptureMethod::clipboard;
            item.text = words.sentence(rng, 20 + int(rng() % 200));
            // The running number keeps the hashes apart even if two texts come out the same.
            item.hash = Hashing::sha256(QStringLiteral("text:") + item.text + QString::number(i));
            item.ocrDone = true;
            break;
        }
        if (rng() % 8 == 0)
            item.note = words.sentence(rng, 4 + int(rng() % 20));
        item.favorite = rng() % 20 == 0;
        item.sourceApp = QStringLiteral("Firefox");
        item.sourceBundleID = QStringLiteral("firefox");
        items.push_back(std::move(item));
    }
    return items;
}

void fill(Database &database)
{
    database.exec("BEGIN");
    // items() is called once; its vector lives until the loop ends.
    for (const Item &item : items())
        database.insert(item);
    database.exec("COMMIT");
}

} // namespace BenchLibrary
