/*
 * Checks, row by row, which date texts ConnectorDates::parse accepts and which Unix time in
 * seconds an accepted one yields. parse_data fills a table and Qt Test calls parse once per row; a
 * refused row has valid set to false, and its expected number is not looked at. noText covers the
 * call that has no text at all.
 */
#include "ConnectorDates.h"

#include <QTest>

class ConnectorDatesTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void noText();
};

void ConnectorDatesTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("expected");

    const double may1 = 1714558830; // 2024-05-01 10:20:30 UTC
    QTest::newRow("internet, Z") << "2024-05-01T10:20:30Z" << true << may1;
    // Two hours ahead of UTC means 08:20:30.123 UTC, hence 7200 seconds less than may1, and the
    // fraction of a second is kept.
    QTest::newRow("internet, fraction and offset") << "2024-05-01T10:20:30.123+02:00" << true << may1 - 7200 + 0.123;
    QTest::newRow("internet, negative offset") << "2024-05-01T05:20:30-05:00" << true << may1;
    QTest::newRow("internet, surrounded by line breaks") << "\n  2024-05-01T10:20:30Z \r\n" << true << may1;
    QTest::newRow("rfc822, numeric zone") << "Wed, 01 May 2024 10:20:30 +0000" << true << may1;
    QTest::newRow("rfc822, no weekday") << "01 May 2024 10:20:30 +0000" << true << may1;
    QTest::newRow("rfc822, GMT") << "Wed, 01 May 2024 10:20:30 GMT" << true << may1;
    // Missing seconds count as zero: 10:20:00 is 30 seconds before may1.
    QTest::newRow("rfc822, no seconds") << "Wed, 01 May 2024 10:20 +0000" << true << may1 - 30;
    QTest::newRow("rfc822, one-digit day, EST") << "Wed, 1 May 2024 05:20:30 EST" << true << may1;
    QTest::newRow("rfc822, offset applied") << "Wed, 01 May 2024 12:20:30 +0200" << true << may1;
    QTest::newRow("rfc822, surrounded by spaces") << "  Wed, 01 May 2024 10:20:30 GMT\t" << true << may1;
    QTest::newRow("leap day") << "Thu, 29 Feb 2024 23:00:00 +0000" << true << 1709247600.0;

    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("spaces only") << "   " << false << 0.0;
    QTest::newRow("bare date") << "2024-05-01" << false << 0.0;
    QTest::newRow("word") << "yesterday" << false << 0.0;
    QTest::newRow("internet without zone") << "2024-05-01T10:20:30" << false << 0.0;
    QTest::newRow("internet, zone without colon") << "2024-05-01T10:20:30+0200" << false << 0.0;
    QTest::newRow("internet, trailing text") << "2024-05-01T10:20:30Z now" << false << 0.0;
    // Leaving out the weekday or the seconds is accepted on its own, in the rows above; leaving
    // out both is not.
    QTest::newRow("no weekday and no seconds") << "01 May 2024 10:20 +0000" << false << 0.0;
    QTest::newRow("rfc822 without zone") << "Wed, 01 May 2024 10:20:30" << false << 0.0;
    QTest::newRow("unknown zone") << "Wed, 01 May 2024 10:20:30 XYZ" << false << 0.0;
    QTest::newRow("day out of range") << "2024-02-30T10:20:30Z" << false << 0.0;
    QTest::newRow("hour out of range") << "Wed, 01 May 2024 24:20:30 +0000" << false << 0.0;
    QTest::newRow("two-digit year") << "Wed, 01 May 24 10:20:30 +0000" << false << 0.0;
}

void ConnectorDatesTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, expected);

    const auto date = ConnectorDates::parse(text);
    // On a mismatch QCOMPARE returns from the function, so the dereference below is reached only
    // when parse gave a value. Doubles near 1.7e9 lie about 2.4e-7 apart, so the result is held to
    // a tolerance, not to equality.
    QCOMPARE(date.has_value(), valid);
    if (valid)
        QVERIFY2(qAbs(*date - expected) < 1e-6, qPrintable(QString::number(*date, 'f', 3)));
}

void ConnectorDatesTest::noText()
{
    QVERIFY(!ConnectorDates::parse(std::nullopt));
}

QTEST_GUILESS_MAIN(ConnectorDatesTest)
#include "tst_connector_dates.moc"
