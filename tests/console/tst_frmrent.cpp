/*
 * Drives the FrmRent rental board through its public accessors and simulated mouse, key and timer
 * events. Each test builds a TestDatabase, fixes the clock at Now with FakeClock, then constructs
 * and loads a window. Commands that would open modal dialogs are met by a QTimer that polls for
 * the active modal widget every 20 ms, records its class name and rejects it. ScriptedMessages
 * records questions and notices and supplies scripted answers. cleanup runs after every test and
 * fails it if any window was left open.
 */
#include "base/formatting.h"
#include "desk/board/frmrent.h"
#include "desk/board/stationbuttonbar.h"
#include "domain/statementpurge.h"
#include "store/database.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

namespace {
// Fixed time for every test; row colours, booked hours and the purge's year-old cut-off are all
// measured from it.
const QDateTime Now(QDate(2005, 9, 21), QTime(15, 0, 10));

// Returns the enabled keys in this fixed order, so the lists the tests compare against must use
// the same order.
QStringList enabledCommands(const FrmRent& window)
{
    QStringList keys;
    for (const QString& key : {QStringLiteral("New"), QStringLiteral("Change"), QStringLiteral("Delete"),
                               QStringLiteral("Cancel"), QStringLiteral("Pay"), QStringLiteral("History")}) {
        if (window.commandEnabled(key))
            keys << key;
    }
    return keys;
}

// scrollTo comes first so that visualRect gives an on-screen rectangle even for rows below the
// visible part of a long board.
void clickRow(FrmRent& window, const QString& key)
{
    QTreeView* view = window.boardView();
    const QModelIndex index = window.board()->index(window.boardRow(key), 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}
} // namespace

class TestFrmRent : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void boardForTheStationCount_data();
    void boardForTheStationCount();
    void occupiedStationsShowTheirRental();
    void overdueRowsStartRed();
    void captionAndTimer();
    void rowClickEnablesTheCommandsOfTheStation();
    void losingTheFocusDisablesTheCommands();
    void arrowKeysSelectLikeAClick();
    void commandToolTips();
    void memberTypeMenuOpensOneWindow();
    void headerClickSortsAlternately();
    void fiftyFourStationsFitTheWindow_data();
    void fiftyFourStationsFitTheWindow();
    void mainWindowOpensMaximisedThenAsLeft();
    void exitAsksWithNoAsDefault_data();
    void exitAsksWithNoAsDefault();
    void closingThroughTheFrameAsksNothing();
    void longClosedFileShowsTheBoardFirst_data();
    void longClosedFileShowsTheBoardFirst();
};

// Runs after each test function; a window still open, such as a dialog that was never dismissed,
// fails that test.
void TestFrmRent::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

void TestFrmRent::boardForTheStationCount_data()
{
    QTest::addColumn<int>("stations");
    QTest::addColumn<int>("buttons");
    // Fewer than twelve stations still gives twelve buttons, with the surplus disabled: 10
    // stations leaves COM11 and COM12 disabled, while 54 stations gives 54 buttons.
    QTest::newRow("10 stations") << 10 << 12;
    QTest::newRow("12 stations") << 12 << 12;
    QTest::newRow("54 stations") << 54 << 54;
}

void TestFrmRent::boardForTheStationCount()
{
    QFETCH(int, stations);
    QFETCH(int, buttons);
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), stations);
    FakeClock clock(Now);
    FrmRent window;
    window.load();

    QCOMPARE(window.board()->rowCount(), stations);
    const QList<QToolButton*> all = window.stationButtons()->buttons();
    QCOMPARE(all.size(), buttons);
    // Buttons are named COM01 onwards with two-digit zero padding, and captioned "com-01" with a
    // space on each side.
    for (int i = 1; i <= buttons; ++i) {
        QToolButton* button = all.at(i - 1);
        QCOMPARE(button->objectName(), QStringLiteral("COM%1").arg(i, 2, 10, QLatin1Char('0')));
        QCOMPARE(button->text(), QStringLiteral("  com-%1 ").arg(i, 2, 10, QLatin1Char('0')));
        QCOMPARE(StationButtonBar::image(button), int(StationButtonBar::Free));
        QCOMPARE(button->isEnabled(), i <= stations);
    }
    // Key of the last row, for example COM54 for 54 stations.
    const QString last = QStringLiteral("COM%1").arg(stations, 2, 10, QLatin1Char('0'));
    QCOMPARE(window.cellText(last, FrmRent::ColStation), QStringLiteral("com-%1").arg(stations, 2, 10, QLatin1Char('0')));
    // Cells of a free station hold a single space rather than an empty string, from the code
    // column through the hours column.
    for (int column = FrmRent::ColCode; column <= FrmRent::ColHours; ++column)
        QCOMPARE(window.cellText(last, column), QStringLiteral(" "));
    QCOMPARE(window.rowColor(last), FrmRent::ColorBlack);
}

void TestFrmRent::occupiedStationsShowTheirRental()
{
    TestDatabase db;
    FakeClock clock(Now);
    db.occupy(QStringLiteral("02"), QStringLiteral("00012"), QStringLiteral("สมชาย 'ใจดี'"),
              QDateTime(QDate(2005, 9, 21), QTime(14, 5, 30)), 90);
    db.occupy(QStringLiteral("04"), QString(), QStringLiteral("Walk-in"), QDateTime(QDate(2005, 9, 21), QTime(9, 0)));
    FrmRent window;
    window.load();

    const QString key = QStringLiteral("COM02");
    QCOMPARE(window.cellText(key, FrmRent::ColCode), QStringLiteral("00012"));
    QCOMPARE(window.cellText(key, FrmRent::ColName), QStringLiteral("สมชาย 'ใจดี'"));
    // The time in is shown with a Buddhist-era year (2005 + 543 = 2548) and a dot between hours
    // and minutes.
    QCOMPARE(window.cellText(key, FrmRent::ColTimeIn), QStringLiteral("21/09/2548 14.05"));
    // The 90 booked minutes are shown as hours and minutes, 01.30.
    QCOMPARE(window.cellText(key, FrmRent::ColHours), QStringLiteral("01.30"));
    QToolButton* button = window.stationButtons()->button(key);
    QCOMPARE(StationButtonBar::image(button), int(StationButtonBar::Occupied));
    QCOMPARE(button->toolTip(), QStringLiteral("สมชาย 'ใจดี'"));

    // A walk-in without booked time: blank code and hours, black however long it runs.
    QCOMPARE(window.cellText(QStringLiteral("COM04"), FrmRent::ColCode), QStringLiteral(" "));
    QCOMPARE(window.cellText(QStringLiteral("COM04"), FrmRent::ColHours), QStringLiteral(" "));
    QCOMPARE(window.rowColor(QStringLiteral("COM04")), FrmRent::ColorBlack);
}

void TestFrmRent::overdueRowsStartRed()
{
    TestDatabase db;
    FakeClock clock(Now);
    // Overdue means more than the booked time: 61 minutes on a 60-minute booking is red, while
    // exactly 60 minutes is still black.
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("late"), Now.addSecs(-61 * 60), 60);
    db.occupy(QStringLiteral("02"), QString(), QStringLiteral("on time"), Now.addSecs(-60 * 60), 60);
    FrmRent window;
    window.load();
    QCOMPARE(window.rowColor(QStringLiteral("COM01")), FrmRent::ColorRed);
    QCOMPARE(window.rowColor(QStringLiteral("COM02")), FrmRent::ColorBlack);
}

void TestFrmRent::captionAndTimer()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("ร้านทดสอบ"), Money::fromBaht(20), Money(), 10);
    FakeClock clock(Now);
    FrmRent window;
    // The minute timer is started by load(), not by the constructor.
    QVERIFY(!window.minuteTimer()->isActive());
    window.load();
    QCOMPARE(window.windowTitle(), QStringLiteral("Brimvale (ร้านทดสอบ)"));
    QCOMPARE(window.minuteTimer()->interval(), 60000);
    QVERIFY(window.minuteTimer()->isActive());
    // With no row selected every board command is disabled, but Exit stays enabled.
    QCOMPARE(enabledCommands(window), QStringList());
    QVERIFY(window.commandBar()->findChild<QAction*>(QStringLiteral("Exit"))->isEnabled());
}

void TestFrmRent::rowClickEnablesTheCommandsOfTheStation()
{
    TestDatabase db;
    FakeClock clock(Now);
    db.occupy(QStringLiteral("03"), QStringLiteral("00012"), QStringLiteral("member"), Now.addSecs(-600));
    FrmRent window;
    window.load();
    window.show();
    // Making the window active is needed because command enabling follows the board view's focus.
    QApplication::setActiveWindow(&window);

    clickRow(window, QStringLiteral("COM01"));
    QCOMPARE(window.selectedKey(), QStringLiteral("COM01"));
    // A free station enables only New. An occupied one enables Change, Delete, Pay and History,
    // and Cancel stays disabled.
    QCOMPARE(enabledCommands(window), QStringList{QStringLiteral("New")});

    clickRow(window, QStringLiteral("COM03"));
    QCOMPARE(enabledCommands(window), (QStringList{QStringLiteral("Change"), QStringLiteral("Delete"),
                                                   QStringLiteral("Pay"), QStringLiteral("History")}));
    window.close();
}

void TestFrmRent::losingTheFocusDisablesTheCommands()
{
    TestDatabase db;
    FakeClock clock(Now);
    FrmRent window;
    window.load();
    window.show();
    QApplication::setActiveWindow(&window);
    clickRow(window, QStringLiteral("COM01"));
    window.boardView()->setFocus();
    // QTRY because focus changes arrive through queued events.
    QTRY_COMPARE(enabledCommands(window), QStringList{QStringLiteral("New")});

    window.boardView()->clearFocus();
    QTRY_COMPARE(enabledCommands(window), QStringList());
    window.boardView()->setFocus(); // the commands come back with the focus
    QTRY_COMPARE(enabledCommands(window), QStringList{QStringLiteral("New")});
    window.close();
}

void TestFrmRent::arrowKeysSelectLikeAClick()
{
    TestDatabase db;
    FakeClock clock(Now);
    db.occupy(QStringLiteral("02"), QStringLiteral("00012"), QStringLiteral("member"), Now.addSecs(-600));
    FrmRent window;
    window.load();
    window.show();
    QApplication::setActiveWindow(&window);
    clickRow(window, QStringLiteral("COM01"));
    QTRY_COMPARE(enabledCommands(window), QStringList{QStringLiteral("New")});

    // Arrow keys update the selection and the commands at once, as a click does, so these checks
    // need no QTRY.
    QTest::keyClick(window.boardView(), Qt::Key_Down);
    QCOMPARE(window.selectedKey(), QStringLiteral("COM02"));
    QCOMPARE(enabledCommands(window), (QStringList{QStringLiteral("Change"), QStringLiteral("Delete"),
                                                   QStringLiteral("Pay"), QStringLiteral("History")}));
    QTest::keyClick(window.boardView(), Qt::Key_Down);
    QCOMPARE(window.selectedKey(), QStringLiteral("COM03"));
    QCOMPARE(enabledCommands(window), QStringList{QStringLiteral("New")});
    QTest::keyClick(window.boardView(), Qt::Key_Up);
    QCOMPARE(window.selectedKey(), QStringLiteral("COM02"));
    QCOMPARE(enabledCommands(window).first(), QStringLiteral("Change"));
    window.close();
}

void TestFrmRent::commandToolTips()
{
    TestDatabase db;
    FakeClock clock(Now);
    FrmRent window;
    window.load();
    window.show();
    // Sends a tool-tip help event straight to the action's button centre instead of hovering,
    // returns whatever tip became visible (or empty), and hides it so the next lookup starts
    // clean.
    const auto toolTipOf = [&](const QString& key) {
        QWidget* button = window.commandBar()->widgetForAction(window.commandBar()->findChild<QAction*>(key));
        const QPoint at = button->rect().center();
        QHelpEvent hover(QEvent::ToolTip, at, button->mapToGlobal(at));
        QApplication::sendEvent(button, &hover);
        const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return shown;
    };
    for (const QString& key : {QStringLiteral("Pay"), QStringLiteral("New"), QStringLiteral("Change"),
                               QStringLiteral("Delete"), QStringLiteral("Cancel")})
        QVERIFY2(toolTipOf(key).isEmpty(), qPrintable(key));
    // Only History and Exit carry tool tips.
    QCOMPARE(toolTipOf(QStringLiteral("History")), QStringLiteral("ประวัติการใช้เช่าเครื่อง"));
    QCOMPARE(toolTipOf(QStringLiteral("Exit")), QStringLiteral("ออกจากโปรแกรม"));
    // Hiding the tip may take effect only later, so this waits for it.
    QTRY_VERIFY(!QToolTip::isVisible());
    window.close();
}

void TestFrmRent::memberTypeMenuOpensOneWindow()
{
    TestDatabase db;
    FakeClock clock(Now);
    ScriptedMessages messages;
    FrmRent window;
    window.load();
    window.show();
    QApplication::setActiveWindow(&window);

    // Every window that opens is noted and closed again.
    QStringList opened;
    // Polls every 20 ms while nested event loops run. Each visible modal dialog is recorded by
    // class name and rejected, so the command that opened it returns.
    QTimer closer;
    connect(&closer, &QTimer::timeout, &window, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            opened << QString::fromLatin1(dialog->metaObject()->className());
            dialog->done(QDialog::Rejected);
        }
    });
    closer.start(20);

    // The drop-down of the member button, and a click on its item.
    auto* member = qobject_cast<QToolButton*>(
        window.menuBar2()->widgetForAction(window.menuBar2()->findChild<QAction*>(QStringLiteral("Member"))));
    QVERIFY(member && member->popupMode() == QToolButton::MenuButtonPopup);
    bool clicked = false;
    // A zero-delay timer fires inside the drop-down's own event loop once the menu is shown. It
    // clicks the first item only if its text matches; otherwise it closes the menu so the outer
    // click returns and the QVERIFY below fails.
    QTimer::singleShot(0, &window, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* memberType = menu ? menu->actions().value(0) : nullptr;
        if (!memberType || memberType->text() != QStringLiteral("ประเภทสมาชิก")) {
            if (menu)
                menu->close();
            return;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(memberType).center());
        clicked = true;
    });
    // The arrow at the right edge of the button opens the drop-down.
    QTest::mouseClick(member, Qt::LeftButton, {}, QPoint(member->width() - 3, member->height() / 2));
    // Every window the choice opens has come and gone by the time the click returns.
    QVERIFY(clicked);
    closer.stop();
    // Exactly one dialog opened, of class frmMemberType.
    QCOMPARE(opened, QStringList{QStringLiteral("frmMemberType")});
    window.close();
}

void TestFrmRent::headerClickSortsAlternately()
{
    TestDatabase db;
    FakeClock clock(Now);
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("Beta"), Now.addSecs(-60));
    db.occupy(QStringLiteral("02"), QString(), QStringLiteral("Alpha"), Now.addSecs(-60));
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("Gamma"), Now.addSecs(-60));
    // Three stations, so the board holds only the three rows occupied above.
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 3);
    FrmRent window;
    window.load();
    window.show();
    QHeaderView* header = window.boardView()->header();
    const auto firstName = [&] { return window.board()->item(0, FrmRent::ColName)->text(); };
    // Clicks 5 px into the section's left edge, at half the header's height.
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // The first click sorts ascending: Alpha, Beta, Gamma.
    clickHeader(FrmRent::ColName);
    QCOMPARE(firstName(), QStringLiteral("Alpha"));
    clickHeader(FrmRent::ColName); // same column: the other direction
    QCOMPARE(firstName(), QStringLiteral("Gamma"));
    // The descending direction carries over to the station column, so com-03 comes first.
    clickHeader(FrmRent::ColStation); // another column keeps the direction
    QCOMPARE(window.board()->item(0, FrmRent::ColStation)->text(), QStringLiteral("com-03"));
    // Rows keep their keys wherever they go.
    QCOMPARE(window.cellText(QStringLiteral("COM02"), FrmRent::ColName), QStringLiteral("Alpha"));

    // A rebuilt board is in station order again, and the next click sorts it afresh.
    window.RebuildStationBoard();
    QCOMPARE(window.board()->item(0, FrmRent::ColStation)->text(), QStringLiteral("com-01"));
    // After the rebuild, the first click on the name column sorts ascending again.
    clickHeader(FrmRent::ColName);
    QCOMPARE(firstName(), QStringLiteral("Alpha"));
    window.close();
}

void TestFrmRent::fiftyFourStationsFitTheWindow_data()
{
    QTest::addColumn<QSize>("size"); // empty: as the window opens
    // An empty size means the window is not resized before it is shown.
    QTest::newRow("as it opens") << QSize();
    QTest::newRow("narrow") << QSize(760, 700);
    QTest::newRow("wide") << QSize(1600, 900);
}

void TestFrmRent::fiftyFourStationsFitTheWindow()
{
    QFETCH(QSize, size);
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 54);
    FakeClock clock(Now);
    // Names with marks above and below the line, next to free rows and Latin ones.
    db.occupy(QStringLiteral("07"), QStringLiteral("00012"), QStringLiteral("ฐิติ์ญาณ์ ฎฏฤๅษี"), Now.addSecs(-600),
              60);
    db.occupy(QStringLiteral("31"), QString(), QStringLiteral("Walk-in"), Now.addSecs(-60));
    db.occupy(QStringLiteral("54"), QString(), QStringLiteral("ปู่ชิ้น ญี่ปุ่น"), Now.addSecs(-6000));
    FrmRent window;
    window.load();
    if (!size.isEmpty())
        window.resize(size);
    window.show();
    // Waiting for exposure and then processing events lets pending layouts settle before geometry
    // is measured.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    // Every button whole and shown, each with room for its caption, inside the window.
    const QList<QToolButton*> buttons = window.stationButtons()->buttons();
    QCOMPARE(buttons.size(), 54);
    for (QToolButton* button : buttons) {
        // Each button's rectangle in window coordinates must lie wholly inside the window.
        const QRect inWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
        QVERIFY2(window.rect().contains(inWindow), qPrintable(button->objectName()));
        // A visible region equal to the full rectangle means no other widget or edge clips the
        // button.
        QVERIFY2(button->isVisible() && button->visibleRegion() == QRegion(button->rect()),
                 qPrintable(button->objectName()));
        // The width must be at least the size hint so the caption is not cut, and all buttons must
        // be the size of the first.
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
        QCOMPARE(button->size(), buttons.first()->size());
    }

    // The board's rows of one height, the board's own scroll bar the only one shown.
    QTreeView* view = window.boardView();
    // The first row's height is the reference. It must fit the tall Thai names with marks above
    // and below the line, and every cell must match it.
    const int height = view->visualRect(window.board()->index(0, 0)).height();
    for (const QString& name : {QStringLiteral("ฐิติ์ญาณ์ ฎฏฤๅษี"), QStringLiteral("ปู่ชิ้น ญี่ปุ่น")})
        QVERIFY(height >= view->fontMetrics().boundingRect(name).height());
    for (int row = 0; row < window.board()->rowCount(); ++row) {
        for (int column = 0; column < window.board()->columnCount(); ++column)
            QCOMPARE(view->visualRect(window.board()->index(row, column)).height(), height);
    }
    QStringList shownBars;
    // Walks up from each scroll bar to the scroll area that owns it and lists the owners of the
    // visible ones; a bar with no such owner shows as "?".
    for (const QScrollBar* bar : window.findChildren<QScrollBar*>()) {
        const QWidget* owner = bar;
        while (owner && !qobject_cast<const QAbstractScrollArea*>(owner))
            owner = owner->parentWidget();
        if (bar->isVisible())
            shownBars << (owner ? owner->objectName() : QStringLiteral("?"));
    }
    QCOMPARE(shownBars, QStringList{QStringLiteral("ListView1")});
    window.close();
}

void TestFrmRent::mainWindowOpensMaximisedThenAsLeft()
{
    QTemporaryDir config;
    // Points user-scope QSettings at a temporary directory, so no geometry is saved at the start
    // and the user's real settings are untouched.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    TestDatabase db;
    FakeClock clock(Now);
    QRect left;
    {
        FrmRent window;
        window.load();
        // With nothing saved, the window opens maximised.
        window.showWhereLeft();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.isMaximized());
        window.showNormal();
        // Restores the window to a known geometry, which closing is expected to save for the next
        // opening.
        window.setGeometry(QRect(QPoint(40, 60), QSize(720, 500)));
        QTRY_COMPARE(window.size(), QSize(720, 500));
        left = window.geometry();
        window.close();
    }
    {
        FrmRent window;
        window.load();
        window.showWhereLeft();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.isMaximized());
        // The second opening restores exactly the geometry it was left with.
        QTRY_COMPARE(window.geometry(), left);
        // Left maximised, it opens maximised again.
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        window.close();
    }
    // The third window follows the second, which was closed maximised.
    FrmRent window;
    window.load();
    window.showWhereLeft();
    QTRY_VERIFY(window.isMaximized());
    window.close();
}

void TestFrmRent::exitAsksWithNoAsDefault_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    // how names the toolbar whose Exit action is triggered, or "Esc". yes makes the scripted
    // answer Yes; without it the question is answered No.
    QTest::newRow("menu, No") << "Toolbar2" << false;
    QTest::newRow("command, No") << "Toolbar3" << false;
    QTest::newRow("Esc, Yes") << "Esc" << true;
    QTest::newRow("menu, Yes") << "Toolbar2" << true;
}

void TestFrmRent::exitAsksWithNoAsDefault()
{
    QFETCH(QString, how);
    QFETCH(bool, yes);
    TestDatabase db;
    FakeClock clock(Now);
    ScriptedMessages messages;
    if (yes)
        messages.answer(Messages::Yes);
    FrmRent window;
    window.load();
    window.show();
    QApplication::setActiveWindow(&window);
    // Counts programEnded emissions; only a Yes answer should produce one.
    QSignalSpy ended(&window, &FrmRent::programEnded);

    if (how == QLatin1String("Esc"))
        QTest::keyClick(window.boardView(), Qt::Key_Escape);
    else
        window.findChild<QToolBar*>(how)->findChild<QAction*>(QStringLiteral("Exit"))->trigger();

    // Every route asks the same single question with No as the default.
    QCOMPARE(messages.records().size(), 1);
    QCOMPARE(messages.records().first().kind, MessageRecord::Question);
    QCOMPARE(messages.records().first().text, QStringLiteral("ต้องการออกจากโปรแกรม  หรือไม่"));
    QCOMPARE(messages.records().first().defaultYes, false);
    QCOMPARE(ended.size(), yes ? 1 : 0);
    // Yes hides the window and stops the minute timer; No leaves both as they were.
    QCOMPARE(window.isVisible(), !yes);
    QCOMPARE(window.minuteTimer()->isActive(), !yes);
    window.close();
}

void TestFrmRent::closingThroughTheFrameAsksNothing()
{
    TestDatabase db;
    FakeClock clock(Now);
    ScriptedMessages messages;
    FrmRent window;
    window.load();
    window.show();
    // Closing through close() asks nothing but still stops the minute timer.
    QVERIFY(window.close());
    QVERIFY(messages.records().isEmpty());
    QVERIFY(!window.minuteTimer()->isActive());
}

void TestFrmRent::longClosedFileShowsTheBoardFirst_data()
{
    // The commands that read statements, by toolbar and key.
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("opens");
    // Each row gives the toolbar, the action key and the class name of the dialog the command
    // should open once the purge is done.
    QTest::newRow("report") << QStringLiteral("Toolbar2") << QStringLiteral("Report")
                            << QStringLiteral("FrmReport");
    QTest::newRow("cash-up") << QStringLiteral("Toolbar2") << QStringLiteral("CashUp")
                             << QStringLiteral("FrmCashUp");
    QTest::newRow("usage history") << QStringLiteral("Toolbar3") << QStringLiteral("History")
                                   << QStringLiteral("frmHistory");
}

void TestFrmRent::longClosedFileShowsTheBoardFirst()
{
    QFETCH(QString, bar);
    QFETCH(QString, key);
    QFETCH(QString, opens);
    TestDatabase db;
    FakeClock clock(Now);
    ScriptedMessages messages;
    db.addMember(QStringLiteral("00012"), QStringLiteral("สมชาย"), QStringLiteral("00"));
    db.occupy(QStringLiteral("02"), QStringLiteral("00012"), QStringLiteral("สมชาย"), Now.addSecs(-3600));
    // Six days of the member's rentals older than a year, and one of last month.
    int number = 0;
    for (const QDateTime& out :
         {Now.addYears(-3), Now.addYears(-2), Now.addYears(-2).addDays(1), Now.addYears(-1).addDays(-40),
          Now.addYears(-1).addDays(-3), Now.addYears(-1).addDays(-1), Now.addMonths(-1)}) {
        for (int i = 0; i < 2; ++i) {
            db.addStatement(QStringLiteral("2000%1").arg(++number, 7, 10, QLatin1Char('0')),
                            QStringLiteral("00012"), QStringLiteral("สมชาย"), out.addSecs(-600), out,
                            Money::fromBaht(10));
        }
    }
    // Copies every statement into StatementDelete, so the purge has old rows to clear from both
    // tables.
    ExecuteSql(QStringLiteral("Insert Into StatementDelete (StmID, StmDate, StmComID, StmResn)"
                              " Select StmID, StmDate, StmComID, '***' From Statement"));
    // The cut-off is one year before Now. Six of the dates fall on or before it, giving 12 old
    // rows in each table, while last month's 2 rows stay.
    const QString lastPurged = DateToCode(Now.date().addYears(-1));
    const QString old = QStringLiteral("StmDate <= '%1'").arg(lastPurged);
    // Batches of three rows make the purge take several steps, so progress can be observed
    // half-way. The guard resets the batch size to 0 even when the test fails.
    StatementPurge::setBatchRows(3);
    auto batches = qScopeGuard([] { StatementPurge::setBatchRows(0); });

    FrmRent window;
    window.load();
    window.show();
    window.selectBoardRow(QStringLiteral("COM02"));
    QCOMPARE(window.cellText(QStringLiteral("COM02"), FrmRent::ColName), QStringLiteral("สมชาย"));
    // load() starts the purge, and it is still running right after.
    QVERIFY(window.purge() && !window.purge()->done());
    QCOMPARE(db.count(QStringLiteral("Statement"), old), 12);

    QStringList opened;
    QTimer closer;
    connect(&closer, &QTimer::timeout, &window, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            opened << QString::fromLatin1(dialog->metaObject()->className());
            dialog->done(QDialog::Rejected);
        }
    });
    closer.start(20);
    QAction* command = window.findChild<QToolBar*>(bar)->findChild<QAction*>(key);
    QVERIFY(command && command->isEnabled());

    // Half-way: the line says so and the command says it is still tidying up instead of reading.
    int seenLeft = -1;
    // Acts only on the first non-zero progress: it records how many old rows remain, checks the
    // progress line, then triggers the command while the purge is still running.
    connect(window.purge(), &StatementPurge::progressed, &window, [&](int percent) {
        if (seenLeft >= 0 || percent == 0)
            return;
        seenLeft =
            db.count(QStringLiteral("Statement"), old) + db.count(QStringLiteral("StatementDelete"), old);
        QVERIFY(window.purgeLine()->isVisible());
        QCOMPARE(window.purgeLine()->text(), StatementPurge::progressText(percent));
        command->trigger();
    });
    // Allows the batched purge up to 30 s to finish.
    QTRY_VERIFY_WITH_TIMEOUT(window.purge()->done(), 30000);
    QVERIFY(seenLeft > 0);
    // The command issued during the purge showed the tidying notice exactly once and opened no
    // dialog.
    QCOMPARE(messages.infos(), QStringList{StatementPurge::TidyingMessage});
    QCOMPARE(opened, QStringList());
    QVERIFY(!window.purgeLine()->isVisible());
    QCOMPARE(db.count(QStringLiteral("Statement"), old), 0);
    QCOMPARE(db.count(QStringLiteral("StatementDelete"), old), 0);
    // Only last month's two rows remain in each table.
    QCOMPARE(db.count(QStringLiteral("Statement")), 2);
    QCOMPARE(db.count(QStringLiteral("StatementDelete")), 2);

    // Once done, the same command opens its window.
    command->trigger();
    QTRY_COMPARE(opened, QStringList{opens});
    QCOMPARE(messages.infos(), QStringList{StatementPurge::TidyingMessage});
}

// A full QApplication is needed because the tests create and drive widgets.
QTEST_MAIN(TestFrmRent)
#include "tst_frmrent.moc"
