// Wayland selections as the clipboard reader sees them: offered MIME types
// and X11 target names mapped to clipboard formats, the text type chosen and
// decoded, and a transfer that fails marking the whole read as failed.

#include "CaptureFixtures.h"
#include "ClipboardReader.h"
#include "DataControlPasteboard.h"
#include "OfferTypes.h"

#include <QTest>

using Offer = QMap<QString, QByteArray>;

namespace {

// What wl-copy offers for a text, in its order.
const QStringList wlCopyText{"text/plain", "text/plain;charset=utf-8", "TEXT", "STRING", "UTF8_STRING"};

} // namespace

// Each slot with a _data partner runs once per row of that partner's table. The first slots call
// the OfferTypes functions directly on plain lists. The later ones build a DataControlPasteboard
// from an offer, a callback that delivers the bytes of one type, a callback that gives the
// selection's serial and two size limits, and most then pass it to ClipboardReader::read. The
// callbacks stand in for the Wayland side, so no row needs a compositor.
class TestOfferTypes : public QObject {
    Q_OBJECT
private slots:
    void formats_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QStringList>("formats");
        // Five names go in and two come out: TEXT, STRING and UTF8_STRING all map to text/plain,
        // which is already in the list and is not added again.
        QTest::newRow("wl-copy text") << wlCopyText << QStringList{"text/plain", "text/plain;charset=utf-8"};
        QTest::newRow("X11 names only, via Xwayland")
            << QStringList{"UTF8_STRING", "STRING", "TEXT"} << QStringList{"text/plain"};
        QTest::newRow("password manager marker kept")
            << QStringList{"x-kde-passwordManagerHint", "text/plain;charset=utf-8"}
            << QStringList{"x-kde-passwordManagerHint", "text/plain;charset=utf-8"};
        // The result keeps the order of the offer: UTF8_STRING stands last, so its text/plain does
        // too.
        QTest::newRow("picture with its address")
            << QStringList{"image/png", "text/uri-list", "text/x-moz-url", "UTF8_STRING"}
            << QStringList{"image/png", "text/uri-list", "text/x-moz-url", "text/plain"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void formats()
    {
        QFETCH(QStringList, offered);
        QFETCH(QStringList, formats);
        // Lists are compared whole, so a wrong order or a duplicate fails as much as a missing
        // format.
        QCOMPARE(OfferTypes::formats(offered), formats);
    }

    void textType_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("type");
        // wlCopyText has the bare text/plain first and the charset type second, so taking the
        // first text type found would fail here.
        QTest::newRow("UTF-8 first, wherever it is") << wlCopyText << "text/plain;charset=utf-8";
        // The type comes back spelled as the owner offered it, capitals included; a lower-cased
        // copy would not compare equal.
        QTest::newRow("charset written in capitals")
            << QStringList{"STRING", "text/plain;charset=UTF-8"} << "text/plain;charset=UTF-8";
        QTest::newRow("UTF8_STRING before bare text/plain")
            << QStringList{"text/plain", "UTF8_STRING"} << "UTF8_STRING";
        QTest::newRow("bare text/plain before Latin-1 STRING") << QStringList{"STRING", "text/plain"} << "text/plain";
        QTest::newRow("only Latin-1") << QStringList{"STRING"} << "STRING";
        QTest::newRow("another charset we decode")
            << QStringList{"image/png", "text/plain;charset=ISO-8859-1"} << "text/plain;charset=ISO-8859-1";
        // An empty string in this column means that no type is chosen, since textType() below
        // turns an empty optional into one.
        QTest::newRow("a charset nobody knows") << QStringList{"text/plain;charset=x-nonsense"} << "";
        // HTML alone does not count as text here.
        QTest::newRow("no text") << QStringList{"image/png", "text/html"} << "";
    }
    void textType()
    {
        QFETCH(QStringList, offered);
        QFETCH(QString, type);
        QCOMPARE(OfferTypes::textType(offered).value_or(QString()), type);
        // Plain text is asked for in the same type.
        QCOMPARE(OfferTypes::sourceFor(QStringLiteral("text/plain"), offered).value_or(QString()), type);
    }

    void decodeText_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The accented letters tell the encodings apart: this word takes five bytes in UTF-8 and
        // three in Latin-1, so decoding with the wrong one gives another string.
        const QString ete = QStringLiteral("\u00e9t\u00e9");
        QTest::newRow("UTF-8") << "text/plain;charset=utf-8" << ete.toUtf8() << ete;
        QTest::newRow("bare text/plain is UTF-8") << "text/plain" << ete.toUtf8() << ete;
        QTest::newRow("UTF8_STRING") << "UTF8_STRING" << ete.toUtf8() << ete;
        QTest::newRow("STRING is Latin-1") << "STRING" << ete.toLatin1() << ete;
        QTest::newRow("named Latin-1") << "text/plain;charset=iso-8859-1" << ete.toLatin1() << ete;
        // The parameter is found despite the space after the semicolon, the quotes and the
        // capitals.
        QTest::newRow("quoted charset") << "text/plain; charset=\"ISO-8859-1\"" << ete.toLatin1() << ete;
    }
    void decodeText()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(OfferTypes::decodeText(bytes, type), text);
    }

    void ownCopy()
    {
        // The marker counts wherever it stands among the offered types; here it comes second.
        QVERIFY(OfferTypes::isOwnCopy({"text/plain", OfferTypes::ownCopy}));
        QVERIFY(!OfferTypes::isOwnCopy(wlCopyText));
    }

    // The reader's rules over a selection: offered types in order, the bytes
    // each one brings (a type offered without bytes never finishes).
    void read_data()
    {
        // The expected column is the reader's result as describe() writes it, and received lists
        // the types asked for, in the order of the requests.
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<Offer>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("received");

        // Only the charset type has bytes. Asking for one of the other four would fail the
        // transfer and add an entry to the list of requests.
        QTest::newRow("wl-copy text")
            << wlCopyText << Offer{{"text/plain;charset=utf-8", "hello there"}} << "text:hello there"
            << QStringList{"text/plain;charset=utf-8"};
        // Both types have bytes, so "none" can come only from the marker, and the empty list shows
        // that the password was not even requested.
        QTest::newRow("password manager marker vetoes, nothing received")
            << QStringList{"text/plain;charset=utf-8", "x-kde-passwordManagerHint"}
            << Offer{{"text/plain;charset=utf-8", "hunter22"}, {"x-kde-passwordManagerHint", "secret"}} << "none"
            << QStringList{};
        QTest::newRow("concealed marker vetoes")
            << QStringList{"org.nspasteboard.ConcealedType", "UTF8_STRING"} << Offer{{"UTF8_STRING", "pw"}} << "none"
            << QStringList{};
        // The text is requested before the picture: the reader needs to see that it is only an
        // address before it lets the picture win.
        QTest::newRow("picture beats its own address")
            << QStringList{"image/png", "text/plain;charset=utf-8"}
            << Offer{{"image/png", "PNG"}, {"text/plain;charset=utf-8", "https://example.com/a.png"}} << "image:PNG"
            << QStringList{"text/plain;charset=utf-8", "image/png"};
        // The byte E9 is an accented e in Latin-1 but an incomplete sequence in UTF-8, so the row
        // fails if the type name is ignored in decoding.
        QTest::newRow("Latin-1 text from an X11 client")
            << QStringList{"STRING"} << Offer{{"STRING", "caf\xe9"}} << QStringLiteral("text:caf\u00e9")
            << QStringList{"STRING"};
        // The list type stands twice because the reader looks at it twice; read() drops the
        // duplicate before comparing. The line ending is gone from the link, and the plain text is
        // not requested although it has bytes.
        QTest::newRow("link through uri-list")
            << QStringList{"text/uri-list", "UTF8_STRING"}
            << Offer{{"text/uri-list", "https://example.com/\r\n"}, {"UTF8_STRING", "Example"}}
            << "link:https://example.com/" << QStringList{"text/uri-list", "text/uri-list"};
    }
    void read()
    {
        QFETCH(QStringList, offered);
        QFETCH(Offer, bytes);
        QFETCH(QString, expected);
        QFETCH(QStringList, received);

        QStringList asked;
        // The callbacks hold references to the locals above, so those must outlive the view. The
        // serial stays at 7, which means the selection does not change during the read, and both
        // limits are far above the size of any row's data.
        DataControlPasteboard view(
            offered,
            [&](const QString &type, qint64) -> std::optional<QByteArray> {
                asked.append(type);
                // No value means that the transfer failed, which is not the same as an empty
                // array, a transfer that finished without bytes.
                if (!bytes.contains(type))
                    return std::nullopt;
                return bytes.value(type);
            },
            [] { return quint64(7); }, 1000, 1000);
        QCOMPARE(describe(ClipboardReader::read(view, true, true, true)), expected);
        // A row that makes the reader ask for a type without bytes fails here, even if its result
        // looks right.
        QVERIFY(!view.failed());
        // Each type travels once, even when the reader looks twice.
        received.removeDuplicates();
        // The requests are compared with their duplicates left in, so fetching a type a second
        // time makes the lists differ.
        QCOMPARE(asked, received);
    }

    // A text the owner never finishes: the read fails as a whole, so the
    // picture next to it is not taken for the copy.
    void failedTransferFailsTheRead()
    {
        DataControlPasteboard view(
            {"image/png", "text/plain;charset=utf-8"},
            [](const QString &type, qint64) -> std::optional<QByteArray> {
                // The picture would arrive without trouble; only the text fails, and that alone
                // must mark the view.
                if (type == u"image/png")
                    return QByteArray("PNG");
                return std::nullopt;
            },
            [] { return quint64(1); }, 1000, 1000);
        // The result is dropped on purpose: a caller learns of the failure from failed(), which
        // has a meaning only after the read.
        ClipboardReader::read(view, true, true, true);
        QVERIFY(view.failed());
    }

    // Text types are capped at the text limit, others at the data limit.
    void limits()
    {
        // Holds the limit that came with each request. A type that was not requested reads back as
        // 0 and fails the comparisons below.
        QMap<QString, qint64> caps;
        DataControlPasteboard view(
            {"image/png", "text/uri-list", "UTF8_STRING"},
            [&](const QString &type, qint64 max) -> std::optional<QByteArray> {
                caps.insert(type, max);
                return QByteArray();
            },
            [] { return quint64(1); }, 10, 20);
        view.data(QStringLiteral("image/png"));
        view.data(QStringLiteral("text/uri-list"));
        // text() picks its own type, and UTF8_STRING is the only text type in the offer. The URI
        // list shares the text limit of 10, while the picture gets the data limit of 20.
        view.text();
        QCOMPARE(caps.value("image/png"), 20);
        QCOMPARE(caps.value("text/uri-list"), 10);
        QCOMPARE(caps.value("UTF8_STRING"), 10);
    }

    // A new selection while the reader looks makes the read give nothing.
    void changeDuringRead()
    {
        // The transfer itself raises the serial from 3 to 4, and the serial callback reads the
        // same variable. The text arrives whole, yet the reader must drop it because the selection
        // is no longer the one it started on.
        quint64 serial = 3;
        DataControlPasteboard view(
            {"UTF8_STRING"},
            [&](const QString &, qint64) -> std::optional<QByteArray> {
                ++serial;
                return QByteArray("copied text");
            },
            [&] { return serial; }, 1000, 1000);
        QCOMPARE(describe(ClipboardReader::read(view, true, true, true)), QStringLiteral("none"));
    }
};

// A core application is enough, since nothing here opens a window.
QTEST_GUILESS_MAIN(TestOfferTypes)
#include "tst_offertypes.moc"
