/*
 * Tests the owner's cash-up, cash-up list and chart windows by driving them with keystrokes and
 * clicks over a test database filled with paid rentals. Helpers in the anonymous namespace mark
 * computers rented and check them out, type Thai text, find named children, and collect the texts
 * a chart scene shows. FakeClock, ScriptedMessages and PrintDialogs are created per test, and
 * their lifetimes replace the clock, message boxes and print dialogs the windows use. Output is
 * checked by reading PDFs back with the poppler tools and comparing them with the laid-out report
 * items. Every test must close each window it opens before it ends, because cleanup() requires
 * that none are open.
 */
#include "desk/board/windowlinks.h"
#include "desk/owner/cashupoutput.h"
#include "desk/owner/frmcashup.h"
#include "desk/owner/frmcashuplist.h"
#include "desk/owner/frmcharts.h"
#include "desk/reports/frmreport.h"
#include "domain/cashup.h"
#include "domain/countersettings.h"
#include "domain/rentals.h"
#include "domain/yearfigures.h"
#include "paper/cashupsheet.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "support/fakeclock.h"
#include "support/filemodes.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

namespace {

// The name the windows are given, as the main window gives the one it read at start-up.
const QString ShopName = QStringLiteral("ร้านทดสอบ");

QDateTime at(const QString& text)
{
    // Turns the database's moment text into a QDateTime, so test data can be written as it is
    // stored.
    return fromDbMoment(text);
}

Money baht(const char* text)
{
    // Dereferences the parse result without a check, so the text must be an amount Money::parse
    // accepts.
    return *Money::parse(QString::fromLatin1(text));
}

// Puts a customer on the computer and checks them out at out, recording the payment with the
// discount and method given; at the shop's hourly rate, 09:00 to 10:30 at 20 baht less a 2 baht
// discount comes to 28.
void pay(const QString& comId, const QString& in, const QString& out, Money discount, PaymentMethod method)
{
    // Marks the row as in use, with a customer name, the check-in time and status '1', so that
    // PrepareCheckOut finds a rental to close.
    ExecuteSql(
        QStringLiteral("Update Computer Set CustName = 'x', ComChkIn = ?, ComRecSts = '1' Where ComID = ?"),
        {in, comId});
    // The prepared check-out is dereferenced without a check, so the computer must exist and the
    // step above must have left it rented.
    RecordPayment(CounterConnection(), *PrepareCheckOut(CounterConnection(), comId, at(out)), discount,
                  method);
}

// Looks a child up by object name and stops the whole test run with qFatal if it is missing, so
// later steps never dereference null.
template <typename T> T* child(const QWidget& parent, const char* name)
{
    auto* found = parent.findChild<T*>(QLatin1String(name));
    // Uses qFatal rather than a QVERIFY, because QVERIFY returns without a value and cannot be
    // used in a function that returns T*.
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QString pdfText(const QString& path)
{
    // Returns the PDF's text with pdftotext's layout mode; if the tool is missing or takes more
    // than 30 seconds, waitForFinished fails and an empty string comes back, so contains() checks
    // then fail.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!text.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Types into the focused widget, Thai included (the key-click helpers know only Latin-1).
void type(const QString& text)
{
    // Goes one UTF-16 unit at a time, so each Thai letter is sent as its own key event.
    for (const QChar c : text) {
        // ASCII goes through keyClick, which also maps control keys; anything else is sent as
        // Key_unknown carrying the letter as its text, which a line edit inserts as typed.
        if (c.unicode() < 0x80)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The width the column's widest text needs.
int widest(const QAbstractItemView* view, int column)
{
    return view->sizeHintForColumn(column);
}

// The shop whose name the printed sheets carry.
void nameTheShop(TestDatabase& db)
{
    // Sets a rate of 20 baht an hour, so one and a half hours less a 2 baht discount leaves 28.
    db.setSettings(QStringLiteral("ร้านทดสอบ"), Money::fromBaht(20), Money(), 54);
}

void showActive(QWidget& window)
{
    // Activation is waited for, because the tests type into QApplication::focusWidget(), which is
    // null until the window is active.
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// A year of a shop that charges 150 baht an hour: a rental on the 1st and the 15th of every month
// of 2005 on com-01, and on 21/09/2005 two rentals of 20 hours on com-05 at once, more than the day.
void busyYear(TestDatabase& db)
{
    // Charges 150 baht an hour: each one-hour rental is 150, and each 20-hour rental on com-05 is
    // 3,000, so daily and hourly totals reach four digits and need grouping.
    db.setSettings(QStringLiteral("ร้านทดสอบ"), Money::fromBaht(150), Money(), 54);
    for (int month = 1; month <= 12; ++month) {
        for (int day : {1, 15}) {
            const QString date = QDate(2005, month, day).toString(Qt::ISODate);
            pay(QStringLiteral("01"), date + QStringLiteral(" 09:00:00"), date + QStringLiteral(" 10:00:00"),
                Money(), PaymentMethod::Cash);
        }
    }
    // The two com-05 rentals overlap from 02:00 to 20:00, so 40 hours of use fall in a 24-hour
    // day; the station chart's note reports that as a share over 100.
    pay(QStringLiteral("05"), QStringLiteral("2005-09-21 00:00:00"), QStringLiteral("2005-09-21 20:00:00"),
        Money(), PaymentMethod::Cash);
    pay(QStringLiteral("05"), QStringLiteral("2005-09-21 02:00:00"), QStringLiteral("2005-09-21 22:00:00"),
        Money(), PaymentMethod::PromptPay);
}

// Pairs a chart text with the scene rectangle of its letters, so the tests can check both that the
// text is whole and that it overlaps no other text.
struct ShownText {
    QString text;
    QRectF box; // where its letters are, without the item's margin
};

// The texts a chart view shows: titles, labels, legend.
QList<ShownText> shownTexts(QChartView* view)
{
    // Collects only visible, non-empty text items from every item in the scene; other graphics are
    // skipped because toGraphicsObject or the cast gives null for them.
    QList<ShownText> texts;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = qobject_cast<QGraphicsTextItem*>(item->toGraphicsObject());
        if (!text || !text->isVisible() || text->toPlainText().isEmpty())
            continue;
        // The document margin is taken off each side, so two labels whose empty margins touch are
        // not counted as overlapping.
        const qreal margin = text->document()->documentMargin();
        texts << ShownText{text->toPlainText(), text->mapRectToScene(text->boundingRect().adjusted(
                                                    margin, margin, -margin, -margin))};
    }
    return texts;
}

QStringList textsOf(const QList<ShownText>& shown)
{
    QStringList texts;
    for (const ShownText& text : shown)
        texts << text.text;
    return texts;
}

// A text cut short: "..." (or, on its side, "⋮").
bool cut(const QString& text)
{
    // Both the three-dot form and the single Unicode ellipsis are checked, since either can be
    // used to cut text short; U+22EE is the form a rotated axis title shows.
    return text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026)) ||
           text.contains(QChar(0x22EE));
}

QStringList words(const QStringList& texts)
{
    // Splits each text on runs of whitespace and sorts the words, so two sources compare equal
    // when they hold the same words however lines were broken or ordered.
    QStringList all;
    for (const QString& text : texts)
        all << text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    all.sort();
    return all;
}

// Print dialogs answered by the test: each one counted and cancelled.
struct PrintDialogs {
    // While an instance is alive, each print dialog the cash-up output opens records the printer's
    // document name and returns false, as if cancelled, so nothing is sent to a real printer.
    PrintDialogs()
    {
        CashUpOutput::setPrintDialogRunner([this](QPrinter& printer, QWidget*) {
            names << printer.docName();
            // Returning false means the operator cancelled, so the tests can count the offers
            // without any output being written.
            return false;
        });
    }
    // Clears both hooks, including a file chooser a test set by itself, so the next test gets the
    // real dialogs back unless it installs its own.
    ~PrintDialogs()
    {
        CashUpOutput::setPrintDialogRunner({});
        CashUpOutput::setFileChooser({});
    }
    QStringList names;
};

// The file Qt's print dialog proposes for "print to file": the document's name without its last
// extension, as ".pdf", in the folder given (the home folder there).
QString printToFileName(const QString& folder, const QString& docName)
{
    // For example, "cash-up.pdf" gives folder/cash-up.pdf, "a.b c" keeps its dot because the part
    // after it holds a space and gives folder/a.b c.pdf, and ".x" keeps its leading dot because
    // dot must be above 0.
    const qsizetype dot = docName.lastIndexOf(QLatin1Char('.'));
    // A dot counts as starting an extension only when it is neither the first nor the last
    // character and no space follows it.
    const bool extension =
        dot > 0 && dot < docName.size() - 1 && !docName.mid(dot + 1).contains(QLatin1Char(' '));
    return folder + QLatin1Char('/') + (extension ? docName.left(dot) : docName) + QStringLiteral(".pdf");
}

} // namespace

// Each slot is a Qt Test case run in declaration order; cleanup runs after each one, and the _data
// slots give rows to the slots with the same name.
class TestOwnerWindows : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void cashUpRefusesABadCount_data();
    void cashUpRefusesABadCount();
    void cashUpStoresPrintsAndSaves();
    void cashUpPrintsOnTheReceiptRoll();
    void cashUpWithAnOpeningFloat();
    void cashUpPrintedToAFile();
    void cashUpSaysWhoseShift_data();
    void cashUpSaysWhoseShift();
    void cashUpListsFitTheirColumns();
    void pastCashUpsFromTheReportWindow();
    void chartsFromTheReportWindow();
    void chartsReadWholeAtTheirDefaultSize_data();
    void chartsReadWholeAtTheirDefaultSize();
    void savedChartIsAPageOfWholeTexts();
};

void TestOwnerWindows::cleanup()
{
    // Fails any test that leaves a window open, so one test's window cannot take focus or modality
    // from the next.
    QCOMPARE(openWindows(), QStringList());
}

void TestOwnerWindows::cashUpRefusesABadCount_data()
{
    // Each row gives the text typed into the counted amount and the one error message that
    // confirming must raise.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a number") << "สิบ" << CashUpText::NotANumber;
    QTest::newRow("negative") << "-1" << CashUpText::Negative;
    QTest::newRow("three decimals") << "1.005" << CashUpText::TooManyDecimals;
    // An empty count is refused as not a number rather than being taken as zero.
    QTest::newRow("nothing typed") << "" << CashUpText::NotANumber;
    // Fourteen digits before the point pass the decimals check but go past the largest amount, so
    // the size message is expected rather than a format one.
    QTest::newRow("more than an amount can be") << "99999999999999.99" << CashUpText::TooLarge;
}

void TestOwnerWindows::cashUpRefusesABadCount()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // TestDatabase, FakeClock, ScriptedMessages and PrintDialogs are constructed before the
    // window, so the window reads the test data and clock and uses the scripted hooks from the
    // start.
    TestDatabase db;
    FakeClock clock(at(QStringLiteral("2005-09-21 22:00:00")));
    ScriptedMessages messages;
    PrintDialogs printing;
    FrmCashUp window(ShopName);
    showActive(window);
    // Typing starts in the counted-amount field, which is the one focused when the window opens.
    type(typed);
    // F2 confirms the cash-up.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(messages.errors(), QStringList{message});
    // A refused count must leave the window unstored, write no CashUp row and offer nothing for
    // printing.
    QVERIFY(!window.stored());
    QCOMPARE(db.count(QStringLiteral("CashUp")), 0);
    QVERIFY(printing.names.isEmpty());
    // Focus goes back to the counted field, so the operator can correct it at once.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtCounted"));
    window.close();
}

void TestOwnerWindows::cashUpStoresPrintsAndSaves()
{
    TestDatabase db;
    nameTheShop(db);
    // Cash payment: 1.5 hours at 20 baht less 2 baht is 28, which is the whole expected cash.
    pay(QStringLiteral("02"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:30:00"),
        baht("2"), PaymentMethod::Cash);
    // The PromptPay payment adds 40 baht of revenue but is left out of the expected cash.
    pay(QStringLiteral("03"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 11:00:00"),
        Money(), PaymentMethod::PromptPay);
    FakeClock clock(at(QStringLiteral("2005-09-21 22:00:00")));
    ScriptedMessages messages;
    PrintDialogs printing;
    UsualUmask umask;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cashup.pdf"));
    // Every save-as goes to this fixed path, with no dialog opened.
    CashUpOutput::setFileChooser([&](QWidget*, const QString&) { return path; });

    FrmCashUp window(ShopName);
    showActive(window);
    QCOMPARE(window.windowHandle()->title(), QStringLiteral("ปิดยอด"));
    QCOMPARE(child<QLabel>(window, "lblExpectedCash")->text(), QStringLiteral("28.00"));
    QCOMPARE(child<QTreeWidget>(window, "lstLines")->topLevelItemCount(), 1);
    // Saving to PDF is offered only once the cash-up has been stored.
    QVERIFY(!child<QPushButton>(window, "cmdPdf")->isEnabled());
    type(QStringLiteral("25.5"));
    // The difference is counted less expected: 25.50 - 28.00 = -2.50.
    QCOMPARE(child<QLabel>(window, "lblDifference")->text(), QStringLiteral("-2.50"));
    // Tab moves from the counted amount to the note field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    type(QStringLiteral("ทอนผิด"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);

    QVERIFY(window.stored());
    QVERIFY(messages.errors().isEmpty());
    QCOMPARE(printing.names.size(), 1); // offered for printing at once
    // The stored row has the difference and note just as typed.
    QCOMPARE(db.count(QStringLiteral("CashUp"), QStringLiteral("CupDiffAmt = -2.5 And CupNote = ?"),
                      {QStringLiteral("ทอนผิด")}),
             1);
    // Confirming again stores nothing more.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(db.count(QStringLiteral("CashUp")), 1);

    // Saving runs the file chooser set above, so the PDF is written to path.
    QTest::mouseClick(child<QPushButton>(window, "cmdPdf"), Qt::LeftButton);
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("ร้านทดสอบ")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("ปิดยอด")));
    QVERIFY(text.contains(QStringLiteral("เงินสดที่นับได้")));
    QVERIFY(text.contains(QStringLiteral("-2.50")));
    QVERIFY(text.contains(QStringLiteral("หมายเหตุ: ทอนผิด")));
    // The sheet also names the non-cash payment method, although that money is not in the drawer.
    QVERIFY(text.contains(QStringLiteral("พร้อมเพย์")));
    // Saved where the operator chose: the user's own umask decides who may read it.
    QCOMPARE(modeOf(path), QStringLiteral("644"));
    window.close();
}

void TestOwnerWindows::cashUpPrintsOnTheReceiptRoll()
{
    TestDatabase db;
    // Rate 20 baht an hour; the counter settings that follow carry 58, which is also the width
    // passed to BuildCashUpRoll below.
    db.setSettings(QStringLiteral("ร้านทดสอบ"), Money::fromBaht(20), Money(), 54);
    SaveCounterSettings(CounterConnection(), {QString(), CounterSettings::Ask, 58});
    pay(QStringLiteral("02"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:30:00"),
        baht("2"), PaymentMethod::Cash);
    FakeClock clock(at(QStringLiteral("2005-09-21 22:00:00")));
    ScriptedMessages messages;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    // The printer the operator picked writes to a file: what reaches the file is what the roll shows.
    CashUpOutput::setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    });

    FrmCashUp window(ShopName);
    showActive(window);
    type(QStringLiteral("28"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    // The hook is cleared as soon as printing has run, since this test uses no PrintDialogs to
    // clear it on exit.
    CashUpOutput::setPrintDialogRunner({});
    QVERIFY(window.stored());
    QCOMPARE(messages.errors(), QStringList());

    QProcess info;
    // pdfinfo reports the page size in points; only the width is checked, against 164 with any
    // decimals.
    info.start(QStringLiteral("pdfinfo"), {path});
    QVERIFY(info.waitForFinished(30000));
    QVERIFY2(QString::fromUtf8(info.readAllStandardOutput())
                 .contains(QRegularExpression(QStringLiteral("Page size:\\s+164(\\.\\d+)? x"))),
             qPrintable(path));
    QStringList laidOut;
    // The first cash-up stored in a fresh database is read back as number 1 and laid out again,
    // giving the texts the printer should have received.
    const std::optional<CashUp> stored = ReadCashUp(CounterConnection(), 1);
    QVERIFY(stored);
    for (const ReportItem& item : BuildCashUpRoll(*stored, ShopName, 58).page.items) {
        if (item.kind == ReportItem::Text)
            laidOut << item.text;
    }
    QVERIFY(laidOut.contains(QStringLiteral("ผู้รับมอบ")));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    // Raw pdftotext output, with whitespace collapsed, must equal the laid-out texts joined by
    // spaces: same texts, same order, nothing added or dropped.
    QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()).simplified(), laidOut.join(QLatin1Char(' ')));
    window.close();
}

void TestOwnerWindows::cashUpWithAnOpeningFloat()
{
    TestDatabase db;
    // The earlier cash-up's fourth argument is what later shows as the float, 500.00, while the
    // one before it is left empty.
    RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-21 08:00:00")), Money(), baht("500"),
                 QString());
    pay(QStringLiteral("02"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:30:00"),
        baht("2"), PaymentMethod::Cash); // 28
    FakeClock clock(at(QStringLiteral("2005-09-21 22:00:00")));
    ScriptedMessages messages;
    PrintDialogs printing;

    FrmCashUp window(ShopName);
    showActive(window);
    auto* opening = child<QLineEdit>(window, "txtFloat");
    // What the last cash-up left in the drawer.
    QCOMPARE(opening->text(), QStringLiteral("500.00"));
    // Expected cash is float plus cash taken: 500 + 28 = 528.
    QCOMPARE(child<QLabel>(window, "lblExpectedCash")->text(), QStringLiteral("528.00"));
    type(QStringLiteral("427"));
    // Difference: 427 - 528 = -101.
    QCOMPARE(child<QLabel>(window, "lblDifference")->text(), QStringLiteral("-101.00"));
    // Part of it was taken to the bank: the float is put right.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), opening);
    // The text is selected first, so typing replaces 500.00 instead of adding to it.
    opening->selectAll();
    type(QStringLiteral("400"));
    QCOMPARE(child<QLabel>(window, "lblExpectedCash")->text(), QStringLiteral("428.00"));
    // With the float at 400, expected cash is 428 and the difference is 427 - 428 = -1.
    QCOMPARE(child<QLabel>(window, "lblDifference")->text(), QStringLiteral("-1.00"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);

    QVERIFY(window.stored());
    QVERIFY(messages.errors().isEmpty());
    // The float, expected cash and difference are all stored as they were shown when F2 was
    // pressed.
    QCOMPARE(db.count(QStringLiteral("CashUp"),
                      QStringLiteral("CupFloat = 400 And CupExpectedCash = 428 And CupDiffAmt = -1")),
             1);
    window.close();
}

void TestOwnerWindows::cashUpPrintedToAFile()
{
    TestDatabase db;
    nameTheShop(db);
    pay(QStringLiteral("02"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:30:00"),
        Money(), PaymentMethod::Cash);
    FakeClock clock(at(QStringLiteral("2005-09-21 22:00:00")));
    ScriptedMessages messages;
    QTemporaryDir home;
    QString written;
    // The operator picks "print to file" and keeps the name the dialog proposes.
    CashUpOutput::setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
        written = printToFileName(home.path(), printer.docName());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(written);
        return true;
    });

    FrmCashUp window(ShopName);
    showActive(window);
    type(QStringLiteral("30"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    CashUpOutput::setPrintDialogRunner({});
    window.close();

    QVERIFY(window.stored());
    QCOMPARE(messages.errors(), QStringList());
    // The proposed name comes from the document name with .pdf put in place of its last extension;
    // its date and time are those of the fake clock, with the year in the Buddhist era (2005 + 543
    // = 2548).
    QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("ปิดยอด-21-09-2548-22.00.pdf"));
    // Our own writer: the Thai text comes back whole.
    const QString text = pdfText(written);
    QVERIFY2(text.contains(QStringLiteral("ร้านทดสอบ")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("เงินทอนตั้งต้น")));
    QVERIFY(text.contains(QStringLiteral("เงินสดที่นับได้")));
}

void TestOwnerWindows::cashUpSaysWhoseShift_data()
{
    // Each row gives the operator name set on the connection and the line that both the window and
    // the PDF must show.
    QTest::addColumn<QString>("operatorName"); // empty: a shop without accounts
    QTest::addColumn<QString>("shift");
    QTest::newRow("an operator's") << QStringLiteral("สมชาย")
                                   << QStringLiteral("กะของ สมชาย เริ่มกะ 21/09/2548 10.30");
    QTest::newRow("everyone's") << QString()
                                << QStringLiteral("กะของ ทุกคน (ร้านไม่มีบัญชีผู้ใช้) เริ่มกะ 21/09/2548 10.30");
}

// Cash-ups are per operator: the window and the sheet say whose shift it is and since when.
void TestOwnerWindows::cashUpSaysWhoseShift()
{
    QFETCH(QString, operatorName);
    QFETCH(QString, shift);
    TestDatabase db;
    nameTheShop(db);
    // The operator name is set on the connection before paying and opening the window, so both the
    // payment and the cash-up belong to that operator.
    CounterConnection().setOperatorName(operatorName);
    pay(QStringLiteral("02"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:30:00"),
        Money(), PaymentMethod::Cash);
    FakeClock clock(at(QStringLiteral("2005-09-21 22:00:00")));
    ScriptedMessages messages;
    PrintDialogs printing;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cashup.pdf"));
    CashUpOutput::setFileChooser([&](QWidget*, const QString&) { return path; });

    FrmCashUp window(ShopName);
    showActive(window);
    // The label is looked up without child(), so a missing label fails the comparison below
    // instead of stopping the whole run.
    const QString shown = window.findChild<QLabel*>(QStringLiteral("lblShift"))
                              ? child<QLabel>(window, "lblShift")->text()
                              : QString();
    type(QStringLiteral("20"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::mouseClick(child<QPushButton>(window, "cmdPdf"), Qt::LeftButton);
    window.close();
    // The name is cleared before any check can fail, so it cannot leak into later tests.
    CounterConnection().setOperatorName(QString());

    // The shift starts at 10.30, the time of the only payment's check-out, even though the rental
    // began at 09:00.
    QCOMPARE(shown, shift);
    const QString text = pdfText(path);
    QVERIFY2(text.contains(shift), qPrintable(text));
}

void TestOwnerWindows::cashUpListsFitTheirColumns()
{
    TestDatabase db;
    pay(QStringLiteral("07"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 10:30:00"),
        baht("2"), PaymentMethod::Cash);
    // A second computer is rented by hand, so that CancelRental below has a rental to cancel.
    ExecuteSql(
        QStringLiteral("Update Computer Set CustName = 'y', ComChkIn = '2005-09-21 10:00:00', ComRecSts = '1'"
                       " Where ComID = '12'"));
    // A cancelled rental still shows as a line in the cash-up, after the paid one.
    QVERIFY(
        CancelRental(CounterConnection(), QStringLiteral("12"), at(QStringLiteral("2005-09-21 10:45:00"))));
    FakeClock clock(at(QStringLiteral("2005-09-21 22:00:00")));
    ScriptedMessages messages;
    PrintDialogs printing;

    FrmCashUp window(ShopName);
    showActive(window);
    auto* lines = child<QTreeWidget>(window, "lstLines");
    QCOMPARE(lines->topLevelItemCount(), 2);
    QCOMPARE(lines->topLevelItem(0)->text(2), QStringLiteral("com-07"));
    QCOMPARE(lines->topLevelItem(1)->text(2), QStringLiteral("com-12"));
    // Column 3 shows the check-out time in the Thai short date form, with a dot between hours and
    // minutes.
    QCOMPARE(lines->topLevelItem(0)->text(3), QStringLiteral("21/09/2548 10.30"));
    // Every column whole, and nothing to scroll sideways to.
    for (int column = 0; column < lines->columnCount(); ++column)
        QVERIFY2(lines->columnWidth(column) >= widest(lines, column),
                 qPrintable(QString::number(column)));
    QVERIFY(lines->header()->length() <= lines->viewport()->width());
    // The count differs from the 28 expected, but the cash-up is still stored, since only badly
    // formed counts are refused.
    type(QStringLiteral("26"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QVERIFY(window.stored());
    window.close();

    // The list for that single day shows the new cash-up, stamped with the fake clock's time.
    FrmCashUpList list(QDate(2005, 9, 21), QDate(2005, 9, 21), ShopName);
    showActive(list);
    QCOMPARE(list.list()->topLevelItem(0)->text(0), QStringLiteral("21/09/2548 22.00"));
    QVERIFY(list.list()->columnWidth(0) >= widest(list.list(), 0));
    list.close();
}

void TestOwnerWindows::pastCashUpsFromTheReportWindow()
{
    TestDatabase db;
    FakeClock clock(at(QStringLiteral("2005-09-22 09:00:00")));
    ScriptedMessages messages;
    PrintDialogs printing;
    pay(QStringLiteral("02"), QStringLiteral("2005-09-20 09:00:00"), QStringLiteral("2005-09-20 10:00:00"),
        baht("1"), PaymentMethod::Cash);
    // The first cash-up counts 19, the same as the one hour at 20 baht less 1 taken earlier that
    // day, so its row below reads 0.00.
    RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-20 23:00:00")), Money(), baht("19"),
                 QString());
    // Nothing was taken between the two cash-ups, so a count of 5 shows as 5.00 with its note.
    RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-21 23:00:00")), Money(), baht("5"),
                 QStringLiteral("เกิน"));
    // This cash-up falls after the range, so the list must leave it out.
    RecordCashUp(CounterConnection(), at(QStringLiteral("2005-09-22 08:00:00")), Money(), Money(), QString());

    FrmReport report(ShopName);
    WindowLinks::connectReport(report, ShopName);
    showActive(report);
    report.dtpDate1()->setDate(QDate(2005, 9, 21));
    // The dates are entered in the wrong order; the window must swap them, or the list would be
    // empty.
    report.dtpDate2()->setDate(QDate(2005, 9, 20)); // exchanged when used
    QStringList rows;
    // The action below opens the list as a modal dialog and blocks in its event loop; this
    // zero-delay timer runs inside that loop, reads the rows, prints the first one and closes the
    // list with Escape.
    QTimer::singleShot(0, &report, [&] {
        auto* list = qobject_cast<FrmCashUpList*>(QApplication::activeModalWidget());
        if (!list)
            return;
        for (int i = 0; i < list->list()->topLevelItemCount(); ++i)
            rows << list->list()->topLevelItem(i)->text(5) + QLatin1Char(' ') +
                        list->list()->topLevelItem(i)->text(6);
        // Row 0 is the earliest cash-up, as the document name checked below shows.
        list->list()->setCurrentItem(list->list()->topLevelItem(0));
        QTest::mouseClick(child<QPushButton>(*list, "cmdPrint"), Qt::LeftButton);
        QTest::keyClick(list, Qt::Key_Escape);
    });
    report.toolbar()->findChild<QAction*>(QStringLiteral("CashUps"))->trigger();
    // Two rows: columns 5 and 6 of the cash-ups inside the swapped range, in time order.
    QCOMPARE(rows, (QStringList{QStringLiteral("0.00 "), QStringLiteral("5.00 เกิน")}));
    // Printing from the list uses the same print dialog hook, and its document name carries the
    // cash-up's own time, not the clock's.
    QCOMPARE(printing.names, QStringList{QStringLiteral("ปิดยอด-20-09-2548-23.00.pdf")});
    report.close();
}

void TestOwnerWindows::chartsFromTheReportWindow()
{
    TestDatabase db;
    FakeClock clock(at(QStringLiteral("2005-09-22 09:00:00")));
    ScriptedMessages messages;
    pay(QStringLiteral("02"), QStringLiteral("2005-09-20 09:00:00"), QStringLiteral("2005-09-20 10:00:00"),
        baht("1"), PaymentMethod::Cash);
    pay(QStringLiteral("03"), QStringLiteral("2005-09-21 09:00:00"), QStringLiteral("2005-09-21 11:00:00"),
        Money(), PaymentMethod::PromptPay);
    pay(QStringLiteral("04"), QStringLiteral("2005-09-22 08:00:00"), QStringLiteral("2005-09-22 08:30:00"),
        Money(),
        PaymentMethod::Cash); // outside the range
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("days.png"));
    // The name has no extension, so the test can check that the charts window adds .pdf.
    const QString pdf = dir.filePath(QStringLiteral("stations"));

    FrmReport report(ShopName);
    WindowLinks::connectReport(report, ShopName);
    showActive(report);
    report.dtpDate1()->setDate(QDate(2005, 9, 20));
    report.dtpDate2()->setDate(QDate(2005, 9, 21));
    QString title;
    QStringList tabs;
    QList<qreal> dayBars;
    QList<qreal> stationBars;
    QStringList suggestions;
    // As with the cash-up list, the charts dialog is modal, so its checks and clicks run from a
    // zero-delay timer inside its event loop.
    QTimer::singleShot(0, &report, [&] {
        auto* charts = qobject_cast<FrmCharts*>(QApplication::activeModalWidget());
        if (!charts)
            return;
        title = charts->windowHandle()->title();
        for (int i = 0; i < charts->tabs()->count(); ++i)
            tabs << charts->tabs()->tabText(i);
        // Reads the values of the first bar set of the first series in the chart at the given tab;
        // a chart without a bar series gives an empty list.
        const auto bars = [&](int index) {
            QList<qreal> values;
            auto* series = qobject_cast<QBarSeries*>(charts->chartView(index)->chart()->series().value(0));
            for (int i = 0; series && i < series->barSets().value(0)->count(); ++i)
                values << series->barSets().value(0)->at(i);
            return values;
        };
        dayBars = bars(0);
        stationBars = bars(2);
        // The chooser reads chosen by reference, so changing it between the two clicks sends each
        // save to its own file.
        QString chosen = png;
        charts->setFileChooser([&](const QString& suggested, const QString&) {
            suggestions << QFileInfo(suggested).fileName();
            return chosen;
        });
        QTest::mouseClick(child<QPushButton>(*charts, "cmdPng"), Qt::LeftButton);
        charts->tabs()->setCurrentIndex(2);
        chosen = pdf;
        QTest::mouseClick(child<QPushButton>(*charts, "cmdPdf"), Qt::LeftButton);
        QTest::keyClick(charts, Qt::Key_Escape);
    });
    report.toolbar()->findChild<QAction*>(QStringLiteral("Charts"))->trigger();
    report.close();

    QCOMPARE(title, QStringLiteral("ภาพรวมรายได้"));
    QCOMPARE(tabs, (QStringList{QStringLiteral("รายได้รายวัน"), QStringLiteral("ตามชั่วโมง"),
                                QStringLiteral("การใช้เครื่อง")}));
    // Per-day net revenue: one hour at 20 less 1 is 19, and two hours by PromptPay is 40; the day
    // after the range adds nothing.
    QCOMPARE(dayBars, (QList<qreal>{19, 40}));
    QCOMPARE(stationBars.size(), 54);
    // Index 1 is com-02, in use 60 minutes of a two-day range of 2 × 24 × 60 = 2,880 minutes,
    // which is 100 × 60 / 2,880, about 2.08 per cent.
    QCOMPARE(stationBars.at(1), 60 * 100.0 / (2 * 24 * 60));
    // Index 3 is com-04, whose only rental was after the range, so it reads 0.
    QCOMPARE(stationBars.at(3), 0.0);
    QVERIFY(messages.errors().isEmpty());
    // One done message for each of the two saves.
    QCOMPARE(messages.dones().size(), 2);
    QCOMPARE(suggestions, (QStringList{QStringLiteral("กราฟ-รายได้รายวัน-20-09-2548-ถึง-21-09-2548.png"),
                                       QStringLiteral("กราฟ-การใช้เครื่อง-20-09-2548-ถึง-21-09-2548.pdf")}));
    const QImage image(png);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 300);
    // The PDF is found under the chosen name with .pdf added.
    QFile saved(pdf + QStringLiteral(".pdf"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.read(5) == "%PDF-");
}

void TestOwnerWindows::chartsReadWholeAtTheirDefaultSize_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("absent");
    // Whether some axis number must show a thousands separator; percentages of station use stay
    // below it.
    QTest::addColumn<bool>("thousands");
    QTest::addColumn<QString>("note");
    const QDate newYear(2005, 1, 1);
    const QDate yearEnd(2005, 12, 31);
    const QDate day(2005, 9, 21);
    // Over a year, the day axis must be labelled with Thai month names, never the numeric
    // month/year form listed as absent.
    QTest::newRow("a year by day") << newYear << yearEnd << 0
                                   << QStringList{QStringLiteral("รายได้สุทธิรายวัน"), QStringLiteral("วันที่"),
                                                  QStringLiteral("ก.ค. 2548"),
                                                  QStringLiteral("รายได้สุทธิ (บาท)"),
                                                  QStringLiteral("จำนวนรายการ")}
                                   << QStringList{QStringLiteral("01/2548")} << true << QString();
    QTest::newRow("a year by hour") << newYear << yearEnd << 1
                                    << QStringList{QStringLiteral("ชั่วโมงที่ชำระ (นาฬิกา)"), QStringLiteral("12")}
                                    << QStringList() << true << QString();
    QTest::newRow("a year by station")
        << newYear << yearEnd << 2
        << QStringList{QStringLiteral("com-10"), QStringLiteral("เครื่อง"), QStringLiteral("ร้อยละของเวลาในช่วง")}
        << QStringList() << false << QString();
    // A single day is charted by hour of payment instead of by day, so no month labels may appear.
    QTest::newRow("a day, by its hours")
        << day << day << 0
        << QStringList{QStringLiteral("รายได้สุทธิของวันตามชั่วโมงที่ชำระ"), QStringLiteral("ชั่วโมงที่ชำระ (นาฬิกา)"),
                       QStringLiteral("12")}
        << QStringList{QStringLiteral("ก.ย. 2548"), QStringLiteral("09/2548")} << true << QString();
    // com-05 ran 40 hours in a 24-hour day, 40 / 24 = 1.667, so the note gives it as 167 per cent.
    QTest::newRow("a day by station, one in use over the whole day")
        << day << day << 2 << QStringList{QStringLiteral("com-10"), QStringLiteral("ร้อยละของเวลาในช่วง")}
        << QStringList() << false << QStringLiteral("com-05 ร้อยละ 167");
}

void TestOwnerWindows::chartsReadWholeAtTheirDefaultSize()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, tab);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, absent);
    QFETCH(bool, thousands);
    QFETCH(QString, note);
    TestDatabase db;
    busyYear(db);
    ScriptedMessages messages;
    FrmCharts charts(first, last, ShopName);
    showActive(charts);
    charts.tabs()->setCurrentIndex(tab);
    QChartView* view = charts.chartView(tab);
    // True once every expected text is in the scene; Qt Charts can lay out its labels after the
    // window is first shown, so the test waits for them.
    const auto allShown = [&] {
        const QStringList texts = textsOf(shownTexts(view));
        return std::all_of(shown.cbegin(), shown.cend(), [&](const QString& t) { return texts.contains(t); });
    };
    // Waits up to 10 seconds, and on failure prints every text the chart shows, joined by bars.
    QTRY_VERIFY2_WITH_TIMEOUT(allShown(), qPrintable(textsOf(shownTexts(view)).join(QLatin1Char('|'))),
                              10000);
    QTest::qWait(50); // any further layout the labels ask for

    const QList<ShownText> texts = shownTexts(view);
    const QString all = textsOf(texts).join(QLatin1Char('|'));
    bool grouped = false;
    for (const ShownText& text : texts) {
        // No text may be cut short or be one of the forms this row says must not appear.
        QVERIFY2(!cut(text.text), qPrintable(all));
        QVERIFY2(!absent.contains(text.text), qPrintable(all));
        // Only texts made of digits and commas are checked: these must be grouped by threes, so
        // 6000 must read 6,000 and 60,00 fails.
        if (text.text.contains(QRegularExpression(QStringLiteral("^[\\d,]+$")))) {
            QVERIFY2(text.text.contains(QRegularExpression(QStringLiteral("^\\d{1,3}(,\\d{3})*$"))),
                     qPrintable(all));
            grouped = grouped || text.text.contains(QLatin1Char(','));
        }
        // Every pair of texts is checked, each way round, so no two labels may overlap.
        for (const ShownText& other : texts) {
            if (&other != &text)
                QVERIFY2(!text.box.intersects(other.box),
                         qPrintable(text.text + QStringLiteral(" / ") + other.text));
        }
    }
    QCOMPARE(grouped, thousands);
    auto* noteLabel = child<QLabel>(charts, "lblNote");
    // The note label shows only when there is a note to give, as for com-05 going past the whole
    // day.
    QCOMPARE(noteLabel->isVisible(), !note.isEmpty());
    if (!note.isEmpty())
        QVERIFY2(noteLabel->text().contains(note), qPrintable(noteLabel->text()));
    QVERIFY(messages.errors().isEmpty());
    charts.close();
}

void TestOwnerWindows::savedChartIsAPageOfWholeTexts()
{
    // The test is skipped rather than failed when the tool to read the PDF back is missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    TestDatabase db;
    busyYear(db);
    ScriptedMessages messages;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("stations.pdf"));
    const QString png = dir.filePath(QStringLiteral("stations.png"));
    FrmCharts charts(QDate(2005, 9, 21), QDate(2005, 9, 21), ShopName);
    showActive(charts);
    charts.tabs()->setCurrentIndex(2);
    QString chosen = pdf;
    // The chooser reads chosen by reference, so the PDF save and then the PNG save each go to
    // their own path.
    charts.setFileChooser([&](const QString&, const QString&) { return chosen; });
    QTest::mouseClick(child<QPushButton>(charts, "cmdPdf"), Qt::LeftButton);
    chosen = png;
    QTest::mouseClick(child<QPushButton>(charts, "cmdPng"), Qt::LeftButton);
    charts.close();
    QCOMPARE(messages.errors(), QStringList());

    QStringList texts;
    // The page the chart is saved as is built again here as report items, so its texts can be
    // compared with what the PDF holds.
    for (const ReportItem& item : charts.sheet(0.1).items) {
        if (item.kind == ReportItem::Text)
            texts << item.text;
    }
    const QString all = texts.join(QLatin1Char('|'));
    for (const QString& expected :
         {QStringLiteral("ร้านทดสอบ"), QStringLiteral("สัดส่วนเวลาที่ใช้งานของแต่ละเครื่อง"),
          QStringLiteral("วันที่ 21/09/2548 ถึง 21/09/2548"), QStringLiteral("com-10"), QStringLiteral("เครื่อง"),
          QStringLiteral("ร้อยละของเวลาในช่วง"), QStringLiteral("com-05 ร้อยละ 167")})
        QVERIFY2(texts.contains(expected), qPrintable(all));
    // No text laid out on the page is cut short.
    QVERIFY2(std::none_of(texts.cbegin(), texts.cend(), cut), qPrintable(all));

    // Every word on the page comes back from the PDF as it was laid out, and nothing else.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    // Sorting words on both sides makes the comparison ignore order and line breaks, but it still
    // fails on any word missing or extra.
    QCOMPARE(words({QString::fromUtf8(text.readAllStandardOutput())}), words(texts));

    // The picture is the same page, 144 dots to the inch.
    const QImage image(png);
    // Page size in inches times 144 dots gives the pixel size; the PNG is that page drawn at that
    // resolution.
    QCOMPARE(image.size(), QSize(1684, 1191));
}

QTEST_MAIN(TestOwnerWindows)
#include "tst_ownerwindows.moc"
