/*
 * Drives the counter's windows with simulated keys and clicks: the rental board's running charges
 * and sorting, the setup window's counter panel, the payment dialog's QR code, and receipt
 * printing after payment or again from the histories and today's list. FakeClock fixes the time,
 * ScriptedMessages answers and records message boxes, and PdfPrinting replaces the print and save
 * dialogs so each receipt lands in one PDF file. Modal windows are handled by QTimer::singleShot
 * callbacks that run inside the modal loop the next line opens. cleanup runs after every test and
 * fails it if a window was left open.
 */
#include "base/formatting.h"
#include "desk/board/boardcharges.h"
#include "desk/board/frmpaycom.h"
#include "desk/board/frmrent.h"
#include "desk/board/receiptprinting.h"
#include "desk/board/windowlinks.h"
#include "desk/members/frmhistory.h"
#include "desk/members/frmmember.h"
#include "desk/setup/frmsetup.h"
#include "domain/countersettings.h"
#include "domain/promptpay.h"
#include "domain/rentals.h"
#include "paper/receipt.h"
#include "store/connection.h"
#include "store/database.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"
#include "support/zbar.h"
#include "widgets/promptpayqrview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include "desk/board/stationbuttonbar.h"

namespace {
// The fixed moment the fake clock is set to, 15:40:10; check-ins are placed on its day.
const QDateTime Now(QDate(2005, 9, 21), QTime(15, 40, 10));

// Scrolls the row into view first so that its visual rectangle lies inside the viewport before the
// click lands on its centre.
void clickRow(FrmRent& window, const QString& key)
{
    QTreeView* view = window.boardView();
    const QModelIndex index = window.board()->index(window.boardRow(key), 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

QString statusLine(const FrmRent& window)
{
    // The label that shows the selected station's running charge; it is empty when no occupied
    // station is selected.
    return window.findChild<QLabel*>(QStringLiteral("lblChargeSoFar"))->text();
}

// Runs an external tool and returns its standard output. If the tool does not finish within 30
// seconds, a message naming it is returned, so comparisons fail with a readable text.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return QStringLiteral("(%1 did not run)").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Answers the print dialog instead of the operator: prints every receipt into a PDF file through
// the system's printing, or takes the dialog's "save as PDF" road into the same file; counts the
// dialogs.
struct PdfPrinting {
    // Declared before saveTo, so it already exists when the constructor sets saveTo from its path.
    QTemporaryDir dir;
    int prints = 0;
    bool cancel = false;
    bool savePdf = false;
    // The save path has no .pdf suffix; the saving message the tests expect names pdf(), so the
    // suffix is added when the file is saved.
    QString saveTo;          // what the save dialog answers; empty cancels
    QStringList chosenFiles; // the captions of the save dialogs
    PdfPrinting() : saveTo(dir.filePath(QStringLiteral("receipt")))
    {
        // Every print dialog runs through this hook and increments prints. cancel wins over
        // savePdf; otherwise the printer writes pdf() as a PDF.
        ReceiptPrinting::setPrintDialogRunner([this](QPrinter& printer, QWidget*) {
            ++prints;
            if (cancel)
                return ReceiptPrinting::Choice::Cancel;
            if (savePdf)
                return ReceiptPrinting::Choice::SavePdf;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf());
            return ReceiptPrinting::Choice::Print;
        });
        ReceiptPrinting::setFileChooser(
            [this](QWidget*, const QString& caption, const QString&, const QString&) {
                chosenFiles << caption;
                return saveTo;
            });
    }
    // Clearing both hooks restores the real dialogs for later tests.
    ~PdfPrinting()
    {
        ReceiptPrinting::setPrintDialogRunner({});
        ReceiptPrinting::setFileChooser({});
    }
    QString pdf() const { return dir.filePath(QStringLiteral("receipt.pdf")); }
    QString text() const
    {
        return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf(), QStringLiteral("-")});
    }
};

// Sets station 03 up to be paid with a 2 baht discount: selecting its row and pressing F5 opens
// the payment dialog, which the runner fills and confirms. With a 60-minute stay at 20 an hour
// this gives a net of 18.
void payStation03(FrmRent& window)
{
    window.setDialogRunner([](QDialog& dialog) {
        if (auto* pay = qobject_cast<FrmPayCom*>(&dialog)) {
            QTest::keyClicks(pay->findChild<QLineEdit*>(QStringLiteral("txtDiscount")), QStringLiteral("2"));
            pay->confirm();
        }
    });
    window.load();
    window.show();
    // Makes the window active so the keys that follow go to it.
    QApplication::setActiveWindow(&window);
    clickRow(window, QStringLiteral("COM03"));
    QTest::keyClick(window.boardView(), Qt::Key_F5);
}

// Finds an action by its object name; callers use it directly, so a missing action crashes the
// test.
QAction* action(QWidget* window, const QString& key)
{
    return window->findChild<QAction*>(key);
}
} // namespace

class TestCounterWindows : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void boardShowsTheChargeSoFar();
    void chargesFollowTheMinuteAndTheCommands();
    void chargesTurnWithTheClocksMinute();
    void timeAndChargeSortByValue();
    void settingsTakeOnlyAValidPromptPayId_data();
    void settingsTakeOnlyAValidPromptPayId();
    void settingsStoreTheReceiptChoices();
    void settingsFromTheMainWindowShowTheCounterPanel();
    void paymentDialogShowsTheQrOfTheNet();
    void paymentButtonsReadWhole();
    void receiptAfterPayment_data();
    void receiptAfterPayment();
    void printedReceiptReadsInThai_data();
    void printedReceiptReadsInThai();
    void printDialogOffersSavingAsPdf();
    void receiptNotPrintedKeepsThePayment_data();
    void receiptNotPrintedKeepsThePayment();
    void receiptAgainFromTheHistory();
    void receiptAgainFromTheMembersHistory();
    void receiptAgainFromTodaysList_data();
    void receiptAgainFromTodaysList();
};

// Every test must close all the windows it opens; a leftover window fails the test that left it.
void TestCounterWindows::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

// Station 05 has run 95 minutes, one more than the 60 passed on occupy, and station 02 five
// seconds; other stations are free.
void TestCounterWindows::boardShowsTheChargeSoFar()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 10);
    db.occupy(QStringLiteral("05"), QString(), QStringLiteral("สมหญิง"),
              QDateTime(Now.date(), QTime(14, 5, 30)), 60);
    db.occupy(QStringLiteral("02"), QString(), QStringLiteral("walk-in"), Now.addSecs(-5));
    FakeClock clock(Now);
    FrmRent window;
    window.load();
    window.show();

    // Time used and charge in columns of their own after the board's five.
    QCOMPARE(window.board()->columnCount(), 7);
    QCOMPARE(window.board()->horizontalHeaderItem(5)->text(), QStringLiteral("เวลาที่ใช้"));
    QCOMPARE(window.board()->horizontalHeaderItem(6)->text(), QStringLiteral("ค่าเช่าถึงขณะนี้"));
    // Waits for the first fill: 95 minutes at 20 an hour rounds up to 32 baht. Station 02's zero
    // minutes falls to the 10 baht minimum.
    QTRY_COMPARE(window.cellText(QStringLiteral("COM05"), 6), QStringLiteral("32 บาท"));
    QCOMPARE(window.cellText(QStringLiteral("COM05"), 5), QStringLiteral("01.35"));
    QCOMPARE(window.cellText(QStringLiteral("COM02"), 5), QStringLiteral("00.00"));
    QCOMPARE(window.cellText(QStringLiteral("COM02"), 6), QStringLiteral("10 บาท"));
    // Free stations show a single blank in both columns, not an empty string.
    QCOMPARE(window.cellText(QStringLiteral("COM01"), 5), QStringLiteral(" "));
    QCOMPARE(window.cellText(QStringLiteral("COM01"), 6), QStringLiteral(" "));
    // Wide enough for their headers and texts.
    for (int column : {5, 6}) {
        // The new columns must be at least as wide as both their header text and their widest
        // cell.
        QVERIFY(window.boardView()->columnWidth(column) >=
                window.boardView()->header()->sectionSizeHint(column));
        QVERIFY(window.boardView()->columnWidth(column) >=
                static_cast<QAbstractItemView*>(window.boardView())->sizeHintForColumn(column));
    }
    // The overdue row is red in the new columns too.
    QCOMPARE(window.rowColor(QStringLiteral("COM05")), FrmRent::ColorRed);
    const int row = window.boardRow(QStringLiteral("COM05"));
    QCOMPARE(window.board()->item(row, 5)->foreground().color(), QColor(Qt::red));
    QCOMPARE(window.board()->item(row, 6)->foreground().color(), QColor(Qt::red));
    // The station button's tooltip is the customer name over the same charge text; a free station
    // has no tooltip.
    QCOMPARE(window.stationButtons()->button(QStringLiteral("COM05"))->toolTip(),
             QStringLiteral("สมหญิง\n01.35 ชม. · 32 บาท"));
    QCOMPARE(window.stationButtons()->button(QStringLiteral("COM01"))->toolTip(), QString());

    QCOMPARE(statusLine(window), QString());
    clickRow(window, QStringLiteral("COM05"));
    QCOMPARE(statusLine(window), QStringLiteral("com-05 · 01.35 ชม. · 32 บาท"));
    // Moving up from COM05 to the free COM04 clears the status line.
    QTest::keyClick(window.boardView(), Qt::Key_Up);
    QCOMPARE(window.selectedKey(), QStringLiteral("COM04"));
    QCOMPARE(statusLine(window), QString());

    // Looking is not paying: the station rows keep no check-out.
    QCOMPARE(db.count(QStringLiteral("Computer"),
                      QStringLiteral("ComChkOut Is Not Null Or ComPayAmt Is Not Null")),
             0);
    window.close();
}

// Check-in 15:40:20 and clock 15:40:59 count 0 minutes; one second later the minute turns and 1
// minute is counted, although only 40 seconds have passed.
void TestCounterWindows::chargesTurnWithTheClocksMinute()
{
    // A station's strip counts a minute at each turn of the clock's minute: the board turns with
    // it, not up to a minute later on a timer of its own.
    TestDatabase db;
    // 60 baht an hour with no minimum makes each counted minute exactly one baht, so 0 minutes
    // costs 0.
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(60), Money(), 10);
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("walk-in"),
              QDateTime(Now.date(), QTime(15, 40, 20)));
    FakeClock clock(QDateTime(Now.date(), QTime(15, 40, 59)));
    FrmRent window;
    window.load();
    window.show();
    QTRY_COMPARE(window.cellText(QStringLiteral("COM03"), 5), QStringLiteral("00.00"));
    QCOMPARE(window.cellText(QStringLiteral("COM03"), 6), QStringLiteral("0 บาท"));
    clock.advanceSeconds(1);
    // The long timeout leaves the board up to 20 seconds to pick up the turn of the minute.
    QTRY_COMPARE_WITH_TIMEOUT(window.cellText(QStringLiteral("COM03"), 5), QStringLiteral("00.01"), 20000);
    QCOMPARE(window.cellText(QStringLiteral("COM03"), 6), QStringLiteral("1 บาท"));
    window.close();
}

// Shows the charge keeping still until the minute timer fires, and paying clearing the station
// everywhere it was shown.
void TestCounterWindows::chargesFollowTheMinuteAndTheCommands()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 10);
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("walk-in"),
              QDateTime(Now.date(), QTime(14, 40)));
    FakeClock clock(Now);
    ScriptedMessages messages;
    FrmRent window;
    // The payment dialog is confirmed as it opens, with no discount.
    window.setDialogRunner([](QDialog& dialog) {
        if (auto* pay = qobject_cast<FrmPayCom*>(&dialog))
            pay->confirm();
    });
    window.load();
    window.show();
    clickRow(window, QStringLiteral("COM03"));
    QCOMPARE(statusLine(window), QStringLiteral("com-03 · 01.00 ชม. · 20 บาท"));

    // Time passes; the board shows it with the next minute tick, not before.
    QCoreApplication::processEvents();
    // The clock jumps 31 minutes with no timer tick, so the board still shows the old 20 baht.
    clock.advanceMinutes(31);
    QCoreApplication::processEvents();
    QCOMPARE(window.cellText(QStringLiteral("COM03"), 6), QStringLiteral("20 บาท"));
    // A 1 ms interval makes the timer fire at once: 91 minutes at 20 an hour is 30.33, shown as 31
    // baht.
    window.minuteTimer()->setInterval(1);
    QTRY_COMPARE(window.cellText(QStringLiteral("COM03"), 6), QStringLiteral("31 บาท"));
    QCOMPARE(window.cellText(QStringLiteral("COM03"), 5), QStringLiteral("01.31"));
    QCOMPARE(statusLine(window), QStringLiteral("com-03 · 01.31 ชม. · 31 บาท"));
    // Stops the timer so no tick runs during the payment below.
    window.minuteTimer()->stop();

    // Paid: the station is free, its charge and status line gone.
    QTest::keyClick(window.boardView(), Qt::Key_F5);
    QCOMPARE(db.count(QStringLiteral("Statement")), 1);
    QTRY_COMPARE(window.cellText(QStringLiteral("COM03"), 6), QStringLiteral(" "));
    QCOMPARE(window.cellText(QStringLiteral("COM03"), 5), QStringLiteral(" "));
    QCOMPARE(statusLine(window), QString());
    QCOMPARE(window.stationButtons()->button(QStringLiteral("COM03"))->toolTip(), QString());
    window.close();
}

// Sorting uses the minutes and baht values, not the cell texts; the free station sorts below every
// occupied one.
void TestCounterWindows::timeAndChargeSortByValue()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 6);
    // As text "2,020 บาท" would come before "30 บาท", and "101.00" before "20.00".
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("a"), Now.addSecs(-30 * 60));
    // Stays are 30 min, 5 h, 90 min, 101 h and 20 h, giving 10, 100, 30, 2020 and 400 baht;
    // station 06 stays free.
    db.occupy(QStringLiteral("02"), QString(), QStringLiteral("b"), Now.addSecs(-5 * 3600));
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("c"), Now.addSecs(-90 * 60));
    db.occupy(QStringLiteral("04"), QString(), QStringLiteral("d"), Now.addSecs(-101 * 3600));
    db.occupy(QStringLiteral("05"), QString(), QStringLiteral("e"), Now.addSecs(-20 * 3600));
    FakeClock clock(Now);
    FrmRent window;
    window.load();
    window.show();
    QTRY_COMPARE(window.cellText(QStringLiteral("COM04"), 6), QStringLiteral("2,020 บาท"));
    QCOMPARE(window.cellText(QStringLiteral("COM04"), 5), QStringLiteral("101.00"));

    QHeaderView* header = window.boardView()->header();
    // Clicks 5 pixels inside the column's header section.
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // The stations in board order; the free one, without a value, lies below the lowest.
    const auto order = [&] {
        QStringList stations;
        for (int row = 0; row < window.board()->rowCount(); ++row)
            stations << window.board()->item(row, 0)->text().mid(4);
        return stations.join(QLatin1Char(' '));
    };
    clickHeader(6);
    // First click sorts ascending by charge, the second descending.
    QCOMPARE(order(), QStringLiteral("06 01 03 02 05 04"));
    clickHeader(6);
    QCOMPARE(order(), QStringLiteral("04 05 02 03 01 06"));
    // Switching to the time column keeps the descending direction, and time orders the stations
    // the same way charge does.
    clickHeader(5);
    QCOMPARE(order(), QStringLiteral("04 05 02 03 01 06"));
    clickHeader(5);
    QCOMPARE(order(), QStringLiteral("06 01 03 02 05 04"));
    window.close();
}

// Each row types a PromptPay ID into the setup window and expects it stored, or refused with a
// message.
void TestCounterWindows::settingsTakeOnlyAValidPromptPayId_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "-" when refused
    QTest::addColumn<QString>("message");
    QTest::newRow("mobile with dashes and blanks")
        << QStringLiteral("081 234-5678") << QStringLiteral("0812345678") << QString();
    QTest::newRow("citizen ID") << QStringLiteral("1-2345-67890-12-1") << QStringLiteral("1234567890121")
                                << QString();
    QTest::newRow("emptied") << QString() << QString() << QString();
    QTest::newRow("too few digits") << QStringLiteral("081-234-567") << QStringLiteral("-")
                                    << PromptPay::AcceptedForms;
    QTest::newRow("letters") << QStringLiteral("O81234S678") << QStringLiteral("-")
                             << PromptPay::AcceptedForms;
    QTest::newRow("citizen ID mistyped")
        << QStringLiteral("1-2345-67890-12-3") << QStringLiteral("-") << PromptPay::WrongCheckDigit;
    QTest::newRow("not a mobile") << QStringLiteral("051-234-5678") << QStringLiteral("-")
                                  << PromptPay::NotAMobile;
}

// Starts from a stored ID so that a refusal can be seen leaving it in place.
void TestCounterWindows::settingsTakeOnlyAValidPromptPayId()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 10);
    SaveCounterSettings(CounterConnection(), {QStringLiteral("0899999999"), CounterSettings::Ask, 80});
    ScriptedMessages messages;
    frmSetup window;
    WindowLinks::addCounterPanel(window);
    window.show();
    QApplication::setActiveWindow(&window);
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("txtPromptPay"));
    QCOMPARE(field->text(), QStringLiteral("0899999999"));
    field->setFocus();
    field->selectAll();
    // Selecting all and deleting clears the stored ID before typing, so an empty row really saves
    // nothing.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
    action(&window, QStringLiteral("Save"))->trigger();

    // A refusal shows one error, asks no question, keeps the window open with focus back in the
    // field, and keeps the old ID.
    if (stored == QLatin1String("-")) {
        QCOMPARE(messages.errors(), QStringList{message});
        QCOMPARE(messages.questions(), QStringList()); // not even asked to save
        QVERIFY(window.isVisible());
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(LoadCounterSettings(CounterConnection()).promptPayId, QStringLiteral("0899999999"));
        window.close();
    } else {
        QCOMPARE(messages.errors(), QStringList());
        // An accepted ID closes the window and is stored in normalized form.
        QVERIFY(!window.isVisible());
        QCOMPARE(LoadCounterSettings(CounterConnection()).promptPayId, stored);
    }
}

// Changes both receipt choices by keyboard, saves with F2, then checks the stored values and a new
// window's selections.
void TestCounterWindows::settingsStoreTheReceiptChoices()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 10);
    ScriptedMessages messages;
    {
        frmSetup window;
        WindowLinks::addCounterPanel(window);
        window.show();
        QApplication::setActiveWindow(&window);
        auto* receipt = window.findChild<QComboBox*>(QStringLiteral("cboReceipt"));
        auto* paper = window.findChild<QComboBox*>(QStringLiteral("cboPaper"));
        QCOMPARE(receipt->currentData().toInt(), int(CounterSettings::Ask)); // the default
        QCOMPARE(paper->currentData().toInt(), 80);
        receipt->setFocus();
        // Down from Ask selects Always and Up from 80 selects 58, which fixes the order of the
        // items in both boxes.
        QTest::keyClick(receipt, Qt::Key_Down);
        paper->setFocus();
        QTest::keyClick(paper, Qt::Key_Up);
        QTest::keyClick(&window, Qt::Key_F2);
        QVERIFY(!window.isVisible());
    }
    const CounterSettings settings = LoadCounterSettings(CounterConnection());
    QCOMPARE(settings.receiptMode, CounterSettings::Always);
    QCOMPARE(settings.paperMillimetres, 58);
    frmSetup again;
    WindowLinks::addCounterPanel(again);
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("cboReceipt"))->currentData().toInt(),
             int(CounterSettings::Always));
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("cboPaper"))->currentData().toInt(), 58);
}

// A 95-minute bill of 32 baht; the QR code follows the net amount as the discount is typed.
void TestCounterWindows::paymentDialogShowsTheQrOfTheNet()
{
    RentalBill bill;
    bill.comId = QStringLiteral("05");
    bill.checkIn = QDateTime(Now.date(), QTime(14, 5, 30));
    bill.checkOut = Now;
    bill.minutes = 95;
    bill.rent = Money::fromBaht(32);
    const QString id = QStringLiteral("0812345678");

    FrmPayCom dialog;
    dialog.setBill(QStringLiteral("  com-05 "), bill);
    auto* qr = dialog.findChild<PromptPayQrView*>(QStringLiteral("imgPromptPay"));
    dialog.show();
    // No PromptPay ID means no code to show.
    QVERIFY(!qr->isVisible()); // no ID yet
    dialog.setPromptPayId(id);
    QVERIFY(qr->isVisible());
    QCOMPARE(qr->payload(), PromptPay::payload(id, Money::fromBaht(32)));
    QCOMPARE(DecodeQrCodes(qr->pixmap().toImage()), QStringList{qr->payload()});
    // Large enough to be read from across the counter.
    QVERIFY(qr->pixmap().width() >= 250);

    auto* discount = dialog.findChild<QLineEdit*>(QStringLiteral("txtDiscount"));
    // A 2.5 baht discount leaves 29.50, 295000 units.
    QTest::keyClicks(discount, QStringLiteral("2.5"));
    QCOMPARE(qr->payload(), PromptPay::payload(id, Money::fromUnits(295000)));
    QCOMPARE(DecodeQrCodes(qr->pixmap().toImage()),
             QStringList{PromptPay::payload(id, Money::fromUnits(295000))});

    // Three backspaces clear "2.5"; typing 32 makes the net zero, which hides the code and empties
    // its payload.
    QTest::keyClick(discount, Qt::Key_Backspace);
    QTest::keyClick(discount, Qt::Key_Backspace);
    QTest::keyClick(discount, Qt::Key_Backspace);
    QTest::keyClicks(discount, QStringLiteral("32"));
    QVERIFY(!qr->isVisible()); // nothing to pay
    QCOMPARE(qr->payload(), QString());
    // Removing the 2 leaves a 3 baht discount and a net of 29.
    QTest::keyClick(discount, Qt::Key_Backspace);
    QVERIFY(qr->isVisible());
    QCOMPARE(qr->payload(), PromptPay::payload(id, Money::fromBaht(29)));
    dialog.close();
}

// The operator reads every button's caption whole at the dialog's own size on the counter's
// 1366x768 screen, with the QR code shown or not.
void TestCounterWindows::paymentButtonsReadWhole()
{
    RentalBill bill;
    bill.comId = QStringLiteral("05");
    bill.checkIn = QDateTime(Now.date(), QTime(14, 5, 30));
    bill.checkOut = Now;
    bill.minutes = 95;
    bill.rent = Money::fromBaht(32);
    // Runs once with no PromptPay ID and once with one, since the QR code changes the dialog's
    // layout.
    for (const QString& id : {QString(), QStringLiteral("0812345678")}) {
        FrmPayCom dialog;
        dialog.setBill(QStringLiteral("  com-05 "), bill);
        dialog.setPromptPayId(id);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.width() <= 1366 && dialog.height() <= 768);
        // A caption reads whole when its centred text bounds fit inside the style's contents
        // rectangle for that button.
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const QRect ink = button->fontMetrics().boundingRect(room, Qt::AlignCenter, button->text());
            QVERIFY2(room.contains(ink), qPrintable(button->text()));
        }
        dialog.close();
    }
}

// Each row pairs a receipt mode and a message answer with whether a question is asked and whether
// a receipt is printed.
void TestCounterWindows::receiptAfterPayment_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("printed");
    QTest::newRow("never") << int(CounterSettings::Never) << int(Messages::Yes) << false << false;
    QTest::newRow("ask, yes") << int(CounterSettings::Ask) << int(Messages::Yes) << true << true;
    QTest::newRow("ask, no") << int(CounterSettings::Ask) << int(Messages::No) << true << false;
    // Always prints without asking, so the No answer is never used.
    QTest::newRow("always") << int(CounterSettings::Always) << int(Messages::No) << false << true;
}

void TestCounterWindows::receiptAfterPayment()
{
    QFETCH(int, mode);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, printed);
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 10);
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("walk-in"),
              QDateTime(Now.date(), QTime(14, 40)));
    SaveCounterSettings(CounterConnection(), {QString(), CounterSettings::ReceiptMode(mode), 80});
    FakeClock clock(Now);
    ScriptedMessages messages;
    messages.answer(Messages::Answer(answer));
    PdfPrinting printing;
    FrmRent window;
    payStation03(window);

    QCOMPARE(db.count(QStringLiteral("Statement")), 1);
    QCOMPARE(messages.questions(), asked ? QStringList{ReceiptPrinting::AskPrompt} : QStringList());
    QCOMPARE(printing.prints, printed ? 1 : 0);
    QCOMPARE(QFile::exists(printing.pdf()), printed);
    // No receipt-not-printed notice appears in any mode.
    QCOMPARE(messages.infos(), QStringList());
    window.close();
}

void TestCounterWindows::printedReceiptReadsInThai_data()
{
    QTest::addColumn<bool>("savePdf");
    // A printer left writing a file is Qt's print to file: the PDF is ours all the same.
    QTest::newRow("printer writing a file") << false;
    QTest::newRow("save as PDF") << true;
}

// Pays station 03 with receipts always printed on 58 mm paper, then checks the PDF's text, fonts,
// page width and lack of a QR code.
void TestCounterWindows::printedReceiptReadsInThai()
{
    QFETCH(bool, savePdf);
    TestDatabase db;
    db.setSettings(QStringLiteral("ร้านเน็ตหน้าโรงเรียน"), Money::fromBaht(20), Money::fromBaht(10), 10);
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("สมหญิง ใจงาม"),
              QDateTime(Now.date(), QTime(14, 5, 30)));
    SaveCounterSettings(CounterConnection(), {QStringLiteral("0812345678"), CounterSettings::Always, 58});
    FakeClock clock(Now);
    ScriptedMessages messages;
    PdfPrinting printing;
    // With savePdf, the print dialog chooses saving, the file chooser answers saveTo, and a done
    // message names the saved file.
    printing.savePdf = savePdf;
    FrmRent window;
    payStation03(window);
    window.close();
    QCOMPARE(printing.prints, 1);
    QCOMPARE(printing.chosenFiles, savePdf ? QStringList{ReceiptPrinting::SavePdfCaption} : QStringList());
    QCOMPARE(messages.dones(),
             savePdf ? QStringList{ReceiptPrinting::Saved.arg(printing.pdf())} : QStringList());

    // Tone marks the face draws in a shifted form (above an upper vowel, beside a tall letter)
    // come back as characters: the text reads exactly as laid out, in the receipt's order.
    QStringList laidOut;
    // The receipt is rebuilt from statement 20050000001, the number the payment here is given, for
    // the same 58 mm layout the print used.
    for (const ReportItem& item :
         BuildReceipt(*ReadReceiptData(CounterConnection(), QStringLiteral("20050000001")), 58).page.items) {
        if (item.kind == ReportItem::Text)
            laidOut << item.text;
    }
    const QString text = printing.text();
    // simplified() joins the PDF's lines with single blanks, so the text must equal the laid-out
    // texts in order.
    QCOMPARE(text.simplified(), laidOut.join(QLatin1Char(' ')));
    for (const QString& expected :
         {QStringLiteral("ร้านเน็ตหน้าโรงเรียน"), QStringLiteral("สมหญิง ใจงาม"), QStringLiteral("1 ชม. 35 นาที"),
          QStringLiteral("30.00 บาท"), QStringLiteral("เงินสด")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
    QVERIFY(!text.contains(QStringLiteral("สำเนา"))); // the first print is the original

    // Every font embedded: the "emb" column of pdffonts, fifth from the right.
    const QStringList fontLines =
        runTool(QStringLiteral("pdffonts"), {printing.pdf()}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // pdffonts prints two header lines before the font rows, hence mid(2).
    QVERIFY(fontLines.size() > 2);
    for (const QString& line : fontLines.mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        // Splitting on blanks counts columns from the right because a font name or type can hold
        // spaces.
        QVERIFY2(columns.size() > 5 && columns.at(columns.size() - 5) == QLatin1String("yes"),
                 qPrintable(line));
    }
    // The roll's width, not a sheet's.
    const QString info = runTool(QStringLiteral("pdfinfo"), {printing.pdf()});
    // 58 mm is 58 / 25.4 × 72 ≈ 164.4 points, the width pdfinfo must report.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+164(\\.\\d+)? x"))), qPrintable(info));

    // Paid already: nothing on the paper to pay with.
    const QString png = printing.dir.filePath(QStringLiteral("page"));
    // At 300 dpi with -singlefile, pdftoppm writes one image named after the given prefix with
    // .png added.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), printing.pdf(), png});
    const QImage page(png + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    QCOMPARE(DecodeQrCodes(page), QStringList());
}

// Runs the real print dialog and clicks its save-as-PDF button, checking the dialog's title,
// button and printer list on the way.
void TestCounterWindows::printDialogOffersSavingAsPdf()
{
    TestDatabase db;
    const QDateTime in(QDate(2005, 9, 20), QTime(10, 0));
    db.addStatement(QStringLiteral("20050000004"), QString(), QStringLiteral("walk-in"), in, in.addSecs(3600),
                    Money::fromBaht(20));
    ScriptedMessages messages;
    PdfPrinting printing;
    // Clearing only the dialog hook keeps PdfPrinting's file chooser, so saving still goes to its
    // file.
    ReceiptPrinting::setPrintDialogRunner({}); // the real print dialog
    QString title;
    QString button;
    QStringList printers;
    bool printerList = false;
    // Runs once print() opens the modal dialog, waits until it is active, records what it offers,
    // then saves or closes it so print() returns.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* dialog = QApplication::activeModalWidget();
        title = dialog->windowTitle();
        if (auto* list = dialog->findChild<QComboBox*>(QStringLiteral("printers"))) {
            printerList = true;
            for (int i = 0; i < list->count(); ++i)
                printers << list->itemText(i);
        }
        if (auto* save = dialog->findChild<QPushButton*>(QStringLiteral("SavePdf"))) {
            button = save->text();
            QTest::mouseClick(save, Qt::LeftButton);
        } else {
            dialog->close();
        }
    });
    // Called with no parent widget; the call returns only after the modal dialog above is done.
    QVERIFY(ReceiptPrinting::print(nullptr, QStringLiteral("20050000004")));

    QCOMPARE(title, QStringLiteral("พิมพ์ใบเสร็จ"));
    QCOMPARE(button, QStringLiteral("บันทึกเป็น PDF"));
    // Qt's own print to file would write the roll on a sheet and lose the Thai marks.
    QVERIFY(printerList);
    // The list is checked against Qt's own translated entry name.
    QVERIFY2(!printers.contains(QPrintDialog::tr("Print to File (PDF)")), qPrintable(printers.join(u',')));
    QCOMPARE(printing.chosenFiles, QStringList{ReceiptPrinting::SavePdfCaption});
    QCOMPARE(messages.dones(), QStringList{ReceiptPrinting::Saved.arg(printing.pdf())});
    QVERIFY2(printing.text().contains(QStringLiteral("20050000004")), qPrintable(printing.text()));
}

// Each row makes the receipt fail in one way: the print dialog cancelled, the save dialog
// cancelled, or a file that cannot be written.
void TestCounterWindows::receiptNotPrintedKeepsThePayment_data()
{
    QTest::addColumn<bool>("savePdf");
    QTest::addColumn<QString>("saveTo");
    QTest::addColumn<QString>("error");
    QTest::newRow("print dialog cancelled") << false << QString() << QString();
    QTest::newRow("save dialog cancelled") << true << QString() << QString();
    // The expected error is the message with an empty reason; the test below requires the real
    // message to start with it and add a reason.
    QTest::newRow("file not writable")
        << true << QStringLiteral("/nonexistent/receipt.pdf")
        << ReceiptPrinting::NotSaved.arg(QStringLiteral("/nonexistent/receipt.pdf"), QString());
}

void TestCounterWindows::receiptNotPrintedKeepsThePayment()
{
    QFETCH(bool, savePdf);
    QFETCH(QString, saveTo);
    QFETCH(QString, error);
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 10);
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("walk-in"),
              QDateTime(Now.date(), QTime(14, 40)));
    FakeClock clock(Now);
    ScriptedMessages messages;
    messages.answer(Messages::Yes);
    PdfPrinting printing;
    // Without savePdf the print dialog is cancelled; with it the file chooser answers saveTo,
    // empty meaning cancelled.
    printing.cancel = !savePdf;
    printing.savePdf = savePdf;
    printing.saveTo = saveTo;
    FrmRent window;
    payStation03(window);

    QCOMPARE(printing.prints, 1);
    if (error.isEmpty()) {
        // A cancel only tells the operator, with the statement number, that no receipt was
        // printed.
        QCOMPARE(messages.infos(),
                 QStringList{ReceiptPrinting::NotPrinted.arg(QStringLiteral("20050000001"))});
        QCOMPARE(messages.errors(), QStringList());
    } else {
        // The system's reason follows; the error alone tells the operator.
        QCOMPARE(messages.errors().size(), 1);
        QVERIFY2(messages.errors().first().startsWith(error) && messages.errors().first() != error,
                 qPrintable(messages.errors().first()));
        QCOMPARE(messages.infos(), QStringList());
    }
    // However the receipt ended, the payment stays: a net of 20 minus the 2 baht discount, and
    // station 03 free again with an empty name.
    QCOMPARE(db.count(QStringLiteral("Statement"), QStringLiteral("StmNetAmt = 18")), 1);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComID = '03' And ComRecSts = '0'")), 1);
    QCOMPARE(window.cellText(QStringLiteral("COM03"), FrmRent::ColName), QStringLiteral(" "));
    window.close();
}

// The member has two statements; the history lists the older first, so the second row is
// 20050000009.
void TestCounterWindows::receiptAgainFromTheHistory()
{
    TestDatabase db;
    db.addMember(QStringLiteral("00012"), QStringLiteral("สมชาย"), QStringLiteral("00"));
    const QDateTime in(QDate(2005, 9, 20), QTime(10, 0));
    db.addStatement(QStringLiteral("20050000003"), QStringLiteral("00012"), QStringLiteral("สมชาย"), in,
                    in.addSecs(3600), Money::fromBaht(20));
    db.addStatement(QStringLiteral("20050000009"), QStringLiteral("00012"), QStringLiteral("สมชาย"),
                    in.addDays(1), in.addDays(1).addSecs(7200), Money::fromBaht(40), Money::fromBaht(5));
    ScriptedMessages messages;
    PdfPrinting printing;
    frmHistory window;
    WindowLinks::connectHistory(window);
    window.InitForm(QStringLiteral("00012"));
    window.show();
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    QCOMPARE(list->topLevelItemCount(), 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(1)).center());
    action(&window, QStringLiteral("Receipt"))->trigger();

    QVERIFY(window.isVisible()); // printing does not close the history
    QCOMPARE(printing.prints, 1);
    const QString text = printing.text();
    // 40 baht less a 5 baht discount gives 35.00, and a receipt printed again carries the copy
    // mark.
    QVERIFY2(text.contains(QStringLiteral("20050000009")) && text.contains(QStringLiteral("35.00")) &&
                 text.contains(QStringLiteral("สำเนา")),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("20050000003")));
    window.close();
}

// The setup window opened from the main window's menu must carry the counter panel with the stored
// values.
void TestCounterWindows::settingsFromTheMainWindowShowTheCounterPanel()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 10);
    SaveCounterSettings(CounterConnection(), {QStringLiteral("0899999999"), CounterSettings::Always, 58});
    FrmRent main;
    main.show();
    QString promptPay;
    int receipt = -1;
    // Runs inside the modal setup window opened below: it reads the two fields, then cancels so
    // trigger() returns.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<frmSetup*>(QApplication::activeModalWidget()));
        QWidget* window = QApplication::activeModalWidget();
        if (auto* field = window->findChild<QLineEdit*>(QStringLiteral("txtPromptPay")))
            promptPay = field->text();
        if (auto* choice = window->findChild<QComboBox*>(QStringLiteral("cboReceipt")))
            receipt = choice->currentData().toInt();
        action(window, QStringLiteral("Cancel"))->trigger();
    });
    main.menuBar2()->findChild<QAction*>(QStringLiteral("Setup"))->trigger();
    QCOMPARE(promptPay, QStringLiteral("0899999999"));
    QCOMPARE(receipt, int(CounterSettings::Always));
    main.close();
}

// Opens the member window from the menu, its history from there, and prints a receipt again two
// modal levels down.
void TestCounterWindows::receiptAgainFromTheMembersHistory()
{
    TestDatabase db;
    db.addMember(QStringLiteral("00102"), QStringLiteral("ชูใจ"), QStringLiteral("00"));
    const QDateTime in(QDate(2005, 9, 20), QTime(10, 0));
    db.addStatement(QStringLiteral("20050000009"), QStringLiteral("00102"), QStringLiteral("ชูใจ"), in,
                    in.addSecs(3600), Money::fromBaht(20));
    ScriptedMessages messages;
    PdfPrinting printing;
    FrmRent main;
    main.show();
    // The member window from the main window's menu, its history over it, the history's Receipt.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<frmMember*>(QApplication::activeModalWidget()));
        auto* members = qobject_cast<frmMember*>(QApplication::activeModalWidget());
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<frmHistory*>(QApplication::activeModalWidget()));
            QWidget* history = QApplication::activeModalWidget();
            auto* list = history->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
            list->setCurrentItem(list->topLevelItem(0));
            action(history, QStringLiteral("Receipt"))->trigger();
            // The history is cancelled after printing so the member window's History trigger
            // returns, then the member window is rejected.
            action(history, QStringLiteral("Cancel"))->trigger();
        });
        members->list()->setCurrentIndex(members->list()->model()->index(0, 0));
        members->button(QStringLiteral("History"))->trigger();
        members->reject();
    });
    main.menuBar2()->findChild<QAction*>(QStringLiteral("Member"))->trigger();

    QCOMPARE(printing.prints, 1);
    const QString text = printing.text();
    QVERIFY2(text.contains(QStringLiteral("20050000009")) && text.contains(QStringLiteral("สำเนา")),
             qPrintable(text));
    QCOMPARE(messages.errors(), QStringList());
    main.close();
}

// Each row types into the today's receipts dialog, moves down a number of rows, and prints the
// selected statement or escapes.
void TestCounterWindows::receiptAgainFromTodaysList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QStringList>("listed"); // what the list shows once typed
    QTest::addColumn<QString>("printed");    // empty: Escape, nothing printed
    // Today's statements, newest first, as the list shows them with nothing typed.
    const QStringList today = {QStringLiteral("20050000014"), QStringLiteral("20050000013"),
                               QStringLiteral("20050000012"), QStringLiteral("20050000011")};
    QTest::newRow("newest at once") << QString() << 0 << today << QStringLiteral("20050000014");
    // The name matches statements 13 and 11; one Down from 13 picks 11.
    QTest::newRow("by name, the second")
        << QStringLiteral("สมชาย") << 1
        << QStringList{QStringLiteral("20050000013"), QStringLiteral("20050000011")}
        << QStringLiteral("20050000011");
    QTest::newRow("by station") << QStringLiteral("com-07") << 0 << QStringList{QStringLiteral("20050000012")}
                                << QStringLiteral("20050000012");
    // A number from another day lists nothing, yet Return still prints it.
    QTest::newRow("another day's number")
        << QStringLiteral("20050000004") << 0 << QStringList() << QStringLiteral("20050000004");
    QTest::newRow("escape") << QString() << 0 << today << QString();
}

void TestCounterWindows::receiptAgainFromTodaysList()
{
    QFETCH(QString, typed);
    QFETCH(int, downs);
    QFETCH(QStringList, listed);
    QFETCH(QString, printed);
    TestDatabase db;
    const QDateTime yesterday(Now.date().addDays(-1), QTime(10, 0));
    db.addStatement(QStringLiteral("20050000004"), QString(), QStringLiteral("walk-in"), yesterday,
                    yesterday.addSecs(3600), Money::fromBaht(20));
    // The first and third entries share a name and a station, so a name filter returns two
    // statements.
    const QList<std::pair<QString, QString>> today = {{QStringLiteral("สมชาย ใจดี"), QStringLiteral("03")},
                                                      {QStringLiteral("มานี"), QStringLiteral("07")},
                                                      {QStringLiteral("สมชาย ใจดี"), QStringLiteral("03")},
                                                      {QStringLiteral("ปิติ"), QStringLiteral("05")}};
    for (int i = 0; i < today.size(); ++i) {
        // Numbers run from 20050000011 to 20050000014, with check-ins at 9:00, 10:00, 11:00 and
        // 12:00 of today.
        const QString stmId = QStringLiteral("200500000%1").arg(11 + i);
        const QDateTime in(Now.date(), QTime(9 + i, 0));
        db.addStatement(stmId, QString(), today.at(i).first, in, in.addSecs(1800), Money::fromBaht(10));
        ExecuteSql(QStringLiteral("Update Statement Set StmComID = ? Where StmID = ?"),
                   {today.at(i).second, stmId});
    }
    FakeClock clock(Now);
    ScriptedMessages messages;
    PdfPrinting printing;
    FrmRent window;
    window.load();
    window.show();

    QStringList shown;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* dialog = QApplication::activeModalWidget();
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("lstReceipts"));
        QVERIFY(list);
        QTRY_VERIFY(QApplication::focusWidget());
        // ASCII characters are sent as key clicks; Thai characters have no Qt key code, so they go
        // as key events carrying the text.
        for (const QChar c : typed) {
            if (c.unicode() < 0x80)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                                    {});
        }
        // Typing hides the rows that do not match; only visible rows are recorded.
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (!list->topLevelItem(i)->isHidden())
                shown << list->topLevelItem(i)->text(0);
        }
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Return prints the selected statement; Escape closes the dialog with nothing printed.
        QTest::keyClick(QApplication::focusWidget(), printed.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
    // Triggering the action opens the modal list; the callback above answers it before trigger()
    // returns.
    window.menuBar2()->findChild<QAction*>(QStringLiteral("Receipt"))->trigger();

    QCOMPARE(shown, listed);
    QCOMPARE(printing.prints, printed.isEmpty() ? 0 : 1);
    if (!printed.isEmpty()) {
        const QString text = printing.text();
        QVERIFY2(text.contains(printed) && text.contains(QStringLiteral("สำเนา")), qPrintable(text));
    }
    QCOMPARE(messages.errors(), QStringList());
    window.close();
}

QTEST_MAIN(TestCounterWindows)
#include "tst_counterwindows.moc"
