#include "desk/board/frmrent.h"
#include "desk/board/stationbuttonbar.h"
#include "store/database.h"
#include "store/datamessages.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"
#include "widgets/application.h"

#include <QTest>
#include <QToolButton>
#include <QTreeView>

// The program on a file found damaged: the operator's commands that would write are refused with
// the damage message, and the program, its board and its rentals stay as they were.
class TestDamagedFile : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QCOMPARE(openWindows(), QStringList()); }
    void writingCommandIsRefusedAndTheProgramGoesOn();
};

void TestDamagedFile::writingCommandIsRefusedAndTheProgramGoesOn()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 10);
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("walk-in"),
              QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
    ScriptedMessages messages;
    FrmRent window;
    window.load();
    window.show();
    QApplication::setActiveWindow(&window);

    // What the background check does when it finds damage.
    const DatabaseError damage =
        DataMessages::error(DatabaseFault::Damaged, db.path(), QStringLiteral("page 9000"));
    StopWriting(damage);

    window.selectBoardRow(QStringLiteral("COM01"));
    messages.answer(Messages::Yes);
    QTest::keyClick(window.boardView(), Qt::Key_F4); // cancel the rental
    QCOMPARE(messages.errors(), QStringList{damage.message()});
    QCOMPARE(db.count(QStringLiteral("StatementDelete")), 0);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComID = '01' And ComRecSts = '1'")), 1);
    QCOMPARE(StationButtonBar::image(window.stationButtons()->button(QStringLiteral("COM01"))),
             int(StationButtonBar::Occupied));
    QVERIFY(window.isVisible());
    window.close();
}

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestDamagedFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_damagedfile.moc"
