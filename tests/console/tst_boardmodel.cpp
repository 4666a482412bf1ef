/*
 * Checks how BoardModel treats a station's alert colour when the board is read again. Each row
 * starts from a board built with customer M1 checked in at CheckIn with 60 booked minutes on
 * station 02, marked red, and then updated with another standing list. Only the unchanged rental
 * keeps red without telling the station's button. Every other case repaints and emits
 * stationChanged once.
 */
#include "desk/board/boardmodel.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QDateTime CheckIn(QDate(2005, 9, 21), QTime(14, 0));
const QString Key = QStringLiteral("COM02");

// Builds station 02's rental; setting overdue makes the board paint it red by itself, as the
// already-overdue row shows.
OccupiedStation rental(const QString& custId, const QDateTime& checkIn, int timeLock, bool overdue = false)
{
    return {QStringLiteral("02"), custId, QStringLiteral("สมชาย ") + custId, checkIn, timeLock, overdue};
}
} // namespace

class TestBoardModel : public QObject
{
    Q_OBJECT
private slots:
    void readingTheBoardAgainKeepsOnlyAnUnchangedRental_data();
    void readingTheBoardAgainKeepsOnlyAnUnchangedRental();
};

void TestBoardModel::readingTheBoardAgainKeepsOnlyAnUnchangedRental_data()
{
    QTest::addColumn<QList<OccupiedStation>>("standing");
    QTest::addColumn<QString>("custId");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<int>("color");
    QTest::addColumn<bool>("changed");

    const int red = BoardModel::ColorRed;
    const int black = BoardModel::ColorBlack;
    QTest::newRow("same rental keeps its alert")
        << QList{rental(u"M1"_s, CheckIn, 60)} << u"M1"_s << u"01.00"_s << red << false;
    // Booked minutes show as hours.minutes: 90 becomes 01.30, 60 becomes 01.00 and 30 becomes
    // 00.30; an empty station shows a single space.
    QTest::newRow("extra time given elsewhere")
        << QList{rental(u"M1"_s, CheckIn, 90)} << u"M1"_s << u"01.30"_s << black << true;
    QTest::newRow("another customer")
        << QList{rental(u"M2"_s, CheckIn, 60)} << u"M2"_s << u"01.00"_s << black << true;
    QTest::newRow("same customer checked in again")
        << QList{rental(u"M1"_s, CheckIn.addSecs(60), 60)} << u"M1"_s << u"01.00"_s << black << true;
    QTest::newRow("another rental already overdue")
        << QList{rental(u"M2"_s, CheckIn, 30, true)} << u"M2"_s << u"00.30"_s << red << true;
    QTest::newRow("rental ended") << QList<OccupiedStation>{} << QString() << u" "_s << black << true;
}

// The alert's red lives only on the board: it stays while the station holds the rental it was
// raised for with the same booked time, and the station's button is told of every other change.
void TestBoardModel::readingTheBoardAgainKeepsOnlyAnUnchangedRental()
{
    QFETCH(QList<OccupiedStation>, standing);
    QFETCH(QString, custId);
    QFETCH(QString, hours);
    QFETCH(int, color);
    QFETCH(bool, changed);

    BoardModel board;
    // The board must be built before setColor, which marks the row of the rental the alert was
    // raised for.
    board.rebuild({3, {rental(u"M1"_s, CheckIn, 60)}}, QSize(0, 20));
    board.setColor(Key, BoardModel::ColorRed);
    QSignalSpy stationChanged(&board, &BoardModel::stationChanged);

    board.update({3, standing});

    QCOMPARE(board.isOccupied(Key), !standing.isEmpty());
    QCOMPARE(board.seen(Key).custId, custId);
    QCOMPARE(board.text(Key, BoardModel::ColCode).trimmed(), custId);
    QCOMPARE(board.text(Key, BoardModel::ColHours), hours);
    QCOMPARE(board.color(Key), color);
    // Passes only while each colour constant equals the red channel of the name cell's painted
    // foreground.
    QCOMPARE(board.item(board.row(Key), BoardModel::ColName)->foreground().color().red(), color);
    QCOMPARE(stationChanged.count(), changed ? 1 : 0);
    // The stations around it are left as they were.
    QCOMPARE(board.isOccupied(u"COM01"_s), false);
    QCOMPARE(board.text(u"COM03"_s, BoardModel::ColName), u" "_s);
}

QTEST_MAIN(TestBoardModel)
#include "tst_boardmodel.moc"
