#include "common/formatting.h"
#include "console/frmpaycom.h"
#include "console/frmrent.h"
#include "console/rentals.h"
#include "counter/boardcharges.h"
#include "counter/countersettings.h"
#include "counter/promptpay.h"
#include "counter/promptpayqrview.h"
#include "counter/receipt.h"
#include "counter/receiptprinting.h"
#include "data/database.h"
#include "members/frmhistory.h"
#include "setup/frmsetup.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"
#include "support/zbar.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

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
    QTemporaryDir dir;
    int prints = 0;
    bool cancel = false;
    bool savePdf = false;
    QString saveTo;          // what the save dialog answers; empty cancels
    QStringList chosenFiles; // the captions of the save dialogs
    PdfPrinting() : saveTo(dir.filePath(QStringLiteral("receipt")))
    {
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
    QApplication::setActiveWindow(&window);
    clickRow(window, QStringLiteral("COM03"));
    QTest::keyClick(window.boardView(), Qt::Key_F5);
}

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
    void settingsTakeOnlyAValidPromptPayId_data();
    void settingsTakeOnlyAValidPromptPayId();
    void settingsStoreTheReceiptChoices();
    void paymentDialogShowsTheQrOfTheNet();
    void receiptAfterPayment_data();
    void receiptAfterPayment();
    void printedReceiptReadsInThaiWithItsCode_data();
    void printedReceiptReadsInThaiWithItsCode();
    void printDialogOffersSavingAsPdf();
    void receiptNotPrintedKeepsThePayment_data();
    void receiptNotPrintedKeepsThePayment();
    void receiptAgainFromTheHistory();
    void receiptAgainByNumber();
};

void TestCounterWindows::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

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
    QCOMPARE(db.count(QStringLiteral("Computer"),
                      QStringLiteral("ComChkOut Is Not Null Or ComPayAmt Is Not Null")),
             0);
    window.close();
}

void TestCounterWindows::chargesFollowTheMinuteAndTheCommands()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money::fromBaht(10), 10);
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("walk-in"),
              QDateTime(Now.date(), QTime(14, 40)));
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

    // Time passes; the board shows it with the next minute tick, not before.
    QCoreApplication::processEvents();
    clock.advanceMinutes(31);
    QCoreApplication::processEvents();
    QCOMPARE(window.cellText(QStringLiteral("COM03"), 5), QStringLiteral("01.00 ชม. · 20 บาท"));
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

void TestCounterWindows::settingsTakeOnlyAValidPromptPayId_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // "-" when refused
    QTest::newRow("mobile with dashes and blanks")
        << QStringLiteral("081 234-5678") << QStringLiteral("0812345678");
    QTest::newRow("citizen ID") << QStringLiteral("1-2345-67890-12-3") << QStringLiteral("1234567890123");
    QTest::newRow("emptied") << QString() << QString();
    QTest::newRow("too few digits") << QStringLiteral("081-234-567") << QStringLiteral("-");
    QTest::newRow("letters") << QStringLiteral("O81234S678") << QStringLiteral("-");
}

void TestCounterWindows::settingsTakeOnlyAValidPromptPayId()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 10);
    SaveCounterSettings({QStringLiteral("0899999999"), CounterSettings::Ask, 80});
    ScriptedMessages messages;
    frmSetup window;
    window.show();
    QApplication::setActiveWindow(&window);
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("txtPromptPay"));
    QCOMPARE(field->text(), QStringLiteral("0899999999"));
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
    action(&window, QStringLiteral("Save"))->trigger();

    if (stored == QLatin1String("-")) {
        QCOMPARE(messages.errors(), QStringList{PromptPay::AcceptedForms});
        QCOMPARE(messages.questions(), QStringList()); // not even asked to save
        QVERIFY(window.isVisible());
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(LoadCounterSettings().promptPayId, QStringLiteral("0899999999"));
        window.close();
    } else {
        QCOMPARE(messages.errors(), QStringList());
        QVERIFY(!window.isVisible());
        QCOMPARE(LoadCounterSettings().promptPayId, stored);
    }
}

void TestCounterWindows::settingsStoreTheReceiptChoices()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("shop"), Money::fromBaht(20), Money(), 10);
    ScriptedMessages messages;
    {
        frmSetup window;
        window.show();
        QApplication::setActiveWindow(&window);
        auto* receipt = window.findChild<QComboBox*>(QStringLiteral("cboReceipt"));
        auto* paper = window.findChild<QComboBox*>(QStringLiteral("cboPaper"));
        QCOMPARE(receipt->currentData().toInt(), int(CounterSettings::Ask)); // the default
        QCOMPARE(paper->currentData().toInt(), 80);
        receipt->setFocus();
        QTest::keyClick(receipt, Qt::Key_Down);
        paper->setFocus();
        QTest::keyClick(paper, Qt::Key_Up);
        QTest::keyClick(&window, Qt::Key_F2);
        QVERIFY(!window.isVisible());
    }
    const CounterSettings settings = LoadCounterSettings();
    QCOMPARE(settings.receiptMode, CounterSettings::Always);
    QCOMPARE(settings.paperMillimetres, 58);
    frmSetup again;
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("cboReceipt"))->currentData().toInt(),
             int(CounterSettings::Always));
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("cboPaper"))->currentData().toInt(), 58);
}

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
    QVERIFY(!qr->isVisible()); // no ID yet
    dialog.setPromptPayId(id);
    QVERIFY(qr->isVisible());
    QCOMPARE(qr->payload(), PromptPay::payload(id, Money::fromBaht(32)));
    QCOMPARE(DecodeQrCodes(qr->pixmap().toImage()), QStringList{qr->payload()});
    // Large enough to be read from across the counter.
    QVERIFY(qr->pixmap().width() >= 250);

    auto* discount = dialog.findChild<QLineEdit*>(QStringLiteral("txtDiscount"));
    QTest::keyClicks(discount, QStringLiteral("2.5"));
    QCOMPARE(qr->payload(), PromptPay::payload(id, Money::fromUnits(295000)));
    QCOMPARE(DecodeQrCodes(qr->pixmap().toImage()),
             QStringList{PromptPay::payload(id, Money::fromUnits(295000))});

    QTest::keyClick(discount, Qt::Key_Backspace);
    QTest::keyClick(discount, Qt::Key_Backspace);
    QTest::keyClick(discount, Qt::Key_Backspace);
    QTest::keyClicks(discount, QStringLiteral("32"));
    QVERIFY(!qr->isVisible()); // nothing to pay
    QCOMPARE(qr->payload(), QString());
    QTest::keyClick(discount, Qt::Key_Backspace);
    QVERIFY(qr->isVisible());
    QCOMPARE(qr->payload(), PromptPay::payload(id, Money::fromBaht(29)));
    dialog.close();
}

void TestCounterWindows::receiptAfterPayment_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("printed");
    QTest::newRow("never") << int(CounterSettings::Never) << int(Messages::Yes) << false << false;
    QTest::newRow("ask, yes") << int(CounterSettings::Ask) << int(Messages::Yes) << true << true;
    QTest::newRow("ask, no") << int(CounterSettings::Ask) << int(Messages::No) << true << false;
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
    SaveCounterSettings({QString(), CounterSettings::ReceiptMode(mode), 80});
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
    QCOMPARE(messages.infos(), QStringList());
    window.close();
}

void TestCounterWindows::printedReceiptReadsInThaiWithItsCode_data()
{
    QTest::addColumn<bool>("savePdf");
    QTest::newRow("printer") << false;
    QTest::newRow("save as PDF") << true;
}

void TestCounterWindows::printedReceiptReadsInThaiWithItsCode()
{
    QFETCH(bool, savePdf);
    TestDatabase db;
    db.setSettings(QStringLiteral("ร้านเน็ตหน้าโรงเรียน"), Money::fromBaht(20), Money::fromBaht(10), 10);
    db.occupy(QStringLiteral("03"), QString(), QStringLiteral("สมหญิง ใจงาม"),
              QDateTime(Now.date(), QTime(14, 5, 30)));
    SaveCounterSettings({QStringLiteral("0812345678"), CounterSettings::Always, 58});
    FakeClock clock(Now);
    ScriptedMessages messages;
    PdfPrinting printing;
    printing.savePdf = savePdf;
    FrmRent window;
    payStation03(window);
    window.close();
    QCOMPARE(printing.prints, 1);
    QCOMPARE(printing.chosenFiles, savePdf ? QStringList{ReceiptPrinting::SavePdfCaption} : QStringList());
    QCOMPARE(messages.dones(),
             savePdf ? QStringList{ReceiptPrinting::Saved.arg(printing.pdf())} : QStringList());

    const QString text = printing.text();
    for (const QString& expected :
         {QStringLiteral("ใบเสร็จรับเงิน"), QStringLiteral("วันที่ 21 กันยายน 2548"), QStringLiteral("20050000001"),
          QStringLiteral("com-03"), QStringLiteral("สมหญิง ใจงาม"), QStringLiteral("01.35 ชม."),
          QStringLiteral("สุทธิ"), QStringLiteral("30.00")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
    if (savePdf) {
        // Tone marks the face draws in a shifted form (above an upper vowel, beside a tall letter)
        // come back as characters: the text reads exactly as laid out, in the receipt's order.
        for (const QString& expected : {QStringLiteral("ร้านเน็ตหน้าโรงเรียน"),
                                        QStringLiteral("สแกนจ่ายด้วยพร้อมเพย์"), QStringLiteral("ขอบคุณที่ใช้บริการ")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
        QStringList laidOut;
        for (const ReportItem& item :
             BuildReceipt(*ReadReceiptData(QStringLiteral("20050000001")), 58).page.items) {
            if (item.kind == ReportItem::Text)
                laidOut << item.text;
        }
        QCOMPARE(text.simplified(), laidOut.join(QLatin1Char(' ')));
    }

    // Every font embedded: the "emb" column of pdffonts, fifth from the right.
    const QStringList fontLines =
        runTool(QStringLiteral("pdffonts"), {printing.pdf()}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(fontLines.size() > 2);
    for (const QString& line : fontLines.mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        QVERIFY2(columns.size() > 5 && columns.at(columns.size() - 5) == QLatin1String("yes"),
                 qPrintable(line));
    }
    // The roll's width.
    const QString info = runTool(QStringLiteral("pdfinfo"), {printing.pdf()});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+164(\\.\\d+)? x"))), qPrintable(info));

    // The printed code pays the net amount.
    const QString png = printing.dir.filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), printing.pdf(), png});
    QCOMPARE(DecodeQrCodes(QImage(png + QStringLiteral(".png"))),
             QStringList{PromptPay::payload(QStringLiteral("0812345678"), Money::fromBaht(30))});
}

void TestCounterWindows::printDialogOffersSavingAsPdf()
{
    TestDatabase db;
    const QDateTime in(QDate(2005, 9, 20), QTime(10, 0));
    db.addStatement(QStringLiteral("20050000004"), QString(), QStringLiteral("walk-in"), in, in.addSecs(3600),
                    Money::fromBaht(20));
    ScriptedMessages messages;
    PdfPrinting printing;
    ReceiptPrinting::setPrintDialogRunner({}); // the real print dialog
    QString title;
    QString button;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* dialog = QApplication::activeModalWidget();
        title = dialog->windowTitle();
        if (auto* save = dialog->findChild<QPushButton*>(QStringLiteral("SavePdf"))) {
            button = save->text();
            QTest::mouseClick(save, Qt::LeftButton);
        } else {
            dialog->close();
        }
    });
    QVERIFY(ReceiptPrinting::print(nullptr, QStringLiteral("20050000004")));

    QCOMPARE(title, QStringLiteral("พิมพ์ใบเสร็จ"));
    QCOMPARE(button, QStringLiteral("บันทึกเป็น PDF"));
    QCOMPARE(printing.chosenFiles, QStringList{ReceiptPrinting::SavePdfCaption});
    QCOMPARE(messages.dones(), QStringList{ReceiptPrinting::Saved.arg(printing.pdf())});
    QVERIFY2(printing.text().contains(QStringLiteral("20050000004")), qPrintable(printing.text()));
}

void TestCounterWindows::receiptNotPrintedKeepsThePayment_data()
{
    QTest::addColumn<bool>("savePdf");
    QTest::addColumn<QString>("saveTo");
    QTest::addColumn<QString>("error");
    QTest::newRow("print dialog cancelled") << false << QString() << QString();
    QTest::newRow("save dialog cancelled") << true << QString() << QString();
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
    printing.cancel = !savePdf;
    printing.savePdf = savePdf;
    printing.saveTo = saveTo;
    FrmRent window;
    payStation03(window);

    QCOMPARE(printing.prints, 1);
    if (error.isEmpty()) {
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
    QCOMPARE(db.count(QStringLiteral("Statement"), QStringLiteral("StmNetAmt = 18")), 1);
    QCOMPARE(db.count(QStringLiteral("Computer"), QStringLiteral("ComID = '03' And ComRecSts = '0'")), 1);
    QCOMPARE(window.cellText(QStringLiteral("COM03"), FrmRent::ColName), QStringLiteral(" "));
    window.close();
}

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
    QVERIFY2(text.contains(QStringLiteral("20050000009")) && text.contains(QStringLiteral("35.00")),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("20050000003")));
    window.close();
}

void TestCounterWindows::receiptAgainByNumber()
{
    TestDatabase db;
    const QDateTime in(QDate(2005, 9, 20), QTime(10, 0));
    db.addStatement(QStringLiteral("20050000004"), QString(), QStringLiteral("walk-in"), in, in.addSecs(3600),
                    Money::fromBaht(20));
    FakeClock clock(Now);
    ScriptedMessages messages;
    messages.input(QStringLiteral(" 20050000004 "));
    messages.input(QStringLiteral("20050000005"));
    PdfPrinting printing;
    FrmRent window;
    window.load();
    window.show();

    QAction* receipt = window.menuBar2()->findChild<QAction*>(QStringLiteral("Receipt"));
    receipt->trigger();
    QCOMPARE(printing.prints, 1);
    QVERIFY2(printing.text().contains(QStringLiteral("20050000004")), qPrintable(printing.text()));

    receipt->trigger();
    QCOMPARE(printing.prints, 1);
    QCOMPARE(messages.errors(),
             QStringList{ReceiptPrinting::NoSuchStatement.arg(QStringLiteral("20050000005"))});
    window.close();
}

QTEST_MAIN(TestCounterWindows)
#include "tst_counterwindows.moc"
