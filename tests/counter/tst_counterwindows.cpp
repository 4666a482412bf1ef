#include "console/frmpaycom.h"
#include "console/frmrent.h"
#include "counter/boardcharges.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "console/stationbuttonbar.h"

namespace {
const QDateTime Now(QDate(2005, 9, 21), QTime(15, 40, 10));

void clickRow(FrmRent& window, const QString& key)
{
    QTreeView* view = window.boardView();
    const QModelIndex index = window.board()->index(window.boardRow(key), 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

QString statusLine(const FrmRent& window)
{
    return window.findChild<QLabel*>(QStringLiteral("lblChargeSoFar"))->text();
}
} // namespace

class TestCounterWindows : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void boardShowsTheChargeSoFar();
    void chargesFollowTheMinuteAndTheCommands();
};

void TestCounterWindows::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

void TestCounterWindows::boardShowsTheChargeSoFar()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 10);
    db.occupy(QStringLiteral("05"), QString(), QStringLiteral("สมหญิง"), QDateTime(Now.date(), QTime(14, 5, 30)), 60);
    db.occupy(QStringLiteral("02"), QString(), QStringLiteral("walk-in"), Now.addSecs(-5));
    FakeClock clock(Now);
    FrmRent window;
    window.load();
    window.show();

    QCOMPARE(window.board()->columnCount(), 6);
    QCOMPARE(window.board()->horizontalHeaderItem(5)->text(), BoardCharges::Header);
    QTRY_COMPARE(window.cellText(QStringLiteral("COM05"), 5), QStringLiteral("01.35 ชม. · 32 บาท"));
    QCOMPARE(window.cellText(QStringLiteral("COM02"), 5), QStringLiteral("00.00 ชม. · 10 บาท"));
    QCOMPARE(window.cellText(QStringLiteral("COM01"), 5), QStringLiteral(" "));
    // The overdue row is red in the new column too.
    QCOMPARE(window.rowColor(QStringLiteral("COM05")), FrmRent::ColorRed);
    const int row = window.boardRow(QStringLiteral("COM05"));
    QCOMPARE(window.board()->item(row, 5)->foreground().color(), QColor(Qt::red));
    QCOMPARE(window.stationButtons()->button(QStringLiteral("COM05"))->toolTip(),
             QStringLiteral("สมหญิง\n01.35 ชม. · 32 บาท"));
    QCOMPARE(window.stationButtons()->button(QStringLiteral("COM01"))->toolTip(), QString());

    QCOMPARE(statusLine(window), QString());
    clickRow(window, QStringLiteral("COM05"));
    QCOMPARE(statusLine(window), QStringLiteral("com-05 · 01.35 ชม. · 32 บาท"));
    QTest::keyClick(window.boardView(), Qt::Key_Up);
    QCOMPARE(window.selectedKey(), QStringLiteral("COM04"));
    QCOMPARE(statusLine(window), QString());

    // Looking is not paying: the station rows keep no check-out.
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComChkOut Is Not Null Or ComPayAmt Is Not Null")), 0);
    window.close();
}

void TestCounterWindows::chargesFollowTheMinuteAndTheCommands()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 10);
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("walk-in"), QDateTime(Now.date(), QTime(14, 40)));
    FakeClock clock(Now);
    ScriptedMessages messages;
    FrmRent window;
    window.setDialogRunner([](QDialog& dialog) {
        if (auto* pay = qobject_cast<FrmPayCom*>(&dialog))
            pay->confirm();
    });
    window.load();
    window.show();
    clickRow(window, QStringLiteral("COM03"));
    QCOMPARE(statusLine(window), QStringLiteral("com-03 · 01.00 ชม. · 20 บาท"));

    clock.advanceMinutes(31);
    window.minuteTimer()->setInterval(1);
    QTRY_COMPARE(window.cellText(QStringLiteral("COM03"), 5), QStringLiteral("01.31 ชม. · 31 บาท"));
    QCOMPARE(statusLine(window), QStringLiteral("com-03 · 01.31 ชม. · 31 บาท"));
    window.minuteTimer()->stop();

    // Paid: the station is free, its charge and status line gone.
    QTest::keyClick(window.boardView(), Qt::Key_F5);
    QCOMPARE(db.count(QStringLiteral("Statement")), 1);
    QTRY_COMPARE(window.cellText(QStringLiteral("COM03"), 5), QStringLiteral(" "));
    QCOMPARE(statusLine(window), QString());
    QCOMPARE(window.stationButtons()->button(QStringLiteral("COM03"))->toolTip(), QString());
    window.close();
}

QTEST_MAIN(TestCounterWindows)
#include "tst_counterwindows.moc"
