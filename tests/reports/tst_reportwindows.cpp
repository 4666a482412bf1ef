/*
 * Qt Test suite for the report window, its launch from the main rental window, the report preview
 * and the painting of report pages to a printer. init gives each test a fresh test database, a
 * fake clock set to Now and scripted message boxes. cleanup first requires that no window is left
 * open, then drops those fixtures in reverse order. Helpers seed paid rentals, type dates into
 * pickers, find toolbar actions by object name and collect English captions from dialogs. Modal
 * windows are driven by single-shot timers queued just before the command that opens them, so the
 * timer's code runs once the modal window is up and can close it.
 */
#include "base/formatting.h"
#include "desk/board/frmrent.h"
#include "desk/reports/frmreport.h"
#include "paper/reportpainter.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"
#include "widgets/qttranslations.h"
#include "widgets/reportpageview.h"
#include "widgets/reportpreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QTabBar>
#include <QWindow>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <optional>

// Registers ReportKind with Qt's meta-type system so its values can be held in a QVariant.
Q_DECLARE_METATYPE(ReportKind)

namespace {

// The fixed moment for the fake clock is 14:00 on 21 September 2005, which the Thai pickers and
// titles show as 21/09/2548, the Buddhist-era year being 2005 + 543.
const QDateTime Now(QDate(2005, 9, 21), QTime(14, 0));
// The name the report window is given, as the main window gives the one it read at start-up.
const QString ShopName = QStringLiteral("ร้านทดสอบ");

// Paid rentals of 21/09/2005, one a minute from 09:00.
void addRentals(int n)
{
    // All rows go into one transaction, which is committed only after the loop has inserted every
    // one.
    Transaction transaction;
    for (int i = 0; i < n; ++i) {
        // Each rental starts five hours before Now plus i minutes and lasts 30 minutes, matching
        // the StmTimeUse of 30. For example, i = 0 gives 09:00 to 09:30 and i = 99 gives 10:39 to
        // 11:09, so even 100 rentals stay on the same day. The id is "2005" followed by i + 1
        // padded to seven digits, such as 20050000001. StmDate is the day of the time out.
        const QDateTime in = Now.addSecs(-5 * 3600 + 60 * i);
        const QDateTime out = in.addSecs(1800);
        ExecuteSql(QStringLiteral("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                                  " StmTimeOut, StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt)"
                                  " Values (?, ?, '', ?, '01', ?, ?, 30, 10, 0, 10)"),
                   {QStringLiteral("2005%1").arg(i + 1, 7, 10, QLatin1Char('0')), DateToCode(out.date()),
                    QStringLiteral("ลูกค้า %1").arg(i), toDbMoment(in), toDbMoment(out)});
    }
    transaction.commit();
}

// Tab into a date picker and type the digits of a date: each part moves on when full.
void typeDate(QDateEdit* picker, const QString& text)
{
    // Focus given as if by Tab lands on the picker's first section, so the eight digits fill day,
    // month and year in turn: "25092548" gives 25/09/2548.
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(picker, text);
}

QString shownText(const QDateEdit* picker)
{
    // Reads the text in the picker's line edit, which shows the year as displayed rather than the
    // QDate the picker holds.
    return picker->findChild<QLineEdit*>()->text();
}

// The captions of a dialog that are in English: its title, and the labels, buttons, group titles,
// tabs, headings and list entries it shows. Paths and file names are the operator's, not captions;
// PDF and CSV are the names of the formats, "(*.pdf)" a file pattern, ANSI, JIS, PRC, US and DL
// the names of paper standards.
QStringList englishCaptions(QWidget* dialog)
{
    // Two or more Latin letters in a row count as an English word, so a lone letter such as the A
    // of A4 does not.
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    const QRegularExpression pattern(QStringLiteral("\\(\\*\\.\\w+\\)"));
    const QRegularExpression standardNames(QStringLiteral("\\b(PDF|CSV|ANSI|JIS|PRC|US|DL)\\b"));
    QStringList found;
    const auto check = [&](const QObject* where, QString text) {
        // Format names and file patterns are removed before the search, so "PDF (*.pdf)" leaves
        // only a space and passes.
        text.remove(standardNames).remove(pattern);
        if (text.contains(word))
            found << QString::fromLatin1(where->metaObject()->className()) + QLatin1Char(' ') + where->objectName() +
                         QStringLiteral(": ") + text;
    };
    // The native window's title is used when the dialog has one; otherwise the widget's own
    // windowTitle is checked.
    check(dialog, dialog->windowHandle() ? dialog->windowHandle()->title() : dialog->windowTitle());
    const QList<QWidget*> widgets = dialog->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // Only widgets visible within the dialog are checked, so pages of a tab widget that are
        // not current are skipped. dialogsFromQtSpeakThai steps through each tab for that reason.
        if (!w->isVisibleTo(dialog))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            check(w, label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            check(w, button->text());
            check(w, button->toolTip());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            check(w, group->title());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                check(w, tabs->tabText(i));
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            for (int i = 0; header->model() && i < header->count(); ++i)
                check(w, header->model()->headerData(i, header->orientation()).toString());
        } else if (auto* box = qobject_cast<QComboBox*>(w); box && w->objectName() != QLatin1String("lookInCombo")) {
            for (int i = 0; i < box->count(); ++i)
                check(w, box->itemText(i));
        }
    }
    // Each entry reads "ClassName objectName: text", with the standard names and patterns already
    // removed.
    return found;
}

// Returns the first toolbar action with the given object name, or nullptr when no action has that
// name.
QAction* action(QToolBar* bar, const QString& key)
{
    for (QAction* a : bar->actions()) {
        if (a->objectName() == key)
            return a;
    }
    return nullptr;
}

// What the Report command handed over for previewing.
struct Previewed
{
    QString layout;
    QString title;
    QString cafeName;
    int rows = 0;
};

} // namespace

// QtTest runs these private slots in turn and calls init before each test and cleanup after it. A
// test with a _data slot runs once for each row that slot adds.
class TestReportWindows : public QObject
{
    Q_OBJECT
private slots:
    // This must succeed before any test runs, because dialogsFromQtSpeakThai expects the captions
    // of Qt's own dialogs to contain no English words.
    void initTestCase();
    void init();
    void cleanup();

    void reportWindowOpensOnTodayWithOptionOne();
    void reportCommandRunsTheChosenReport_data();
    void reportCommandRunsTheChosenReport();
    void pickersShowAndTakeBuddhistEraYears();
    void escapeAndCancelCloseTheWindow();
    void mainWindowReportButtonOpensTheWindow();
    void reportsCarryTheNameReadAtStartUp();
    void reportShowsAModalPreviewOfTheFirstPage();

    void previewPaintsOnlyThePageInView();
    void previewZooms();
    void previewSavesPdfAndCsv();
    void printerGetsThePagesAskedFor();
    void dialogsFromQtSpeakThai_data();
    void dialogsFromQtSpeakThai();

private:
    // These are held in std::optional so that init can build fresh ones for each test and cleanup
    // can destroy them in a chosen order.
    std::optional<TestDatabase> m_db;
    std::optional<FakeClock> m_clock;
    std::optional<ScriptedMessages> m_messages;
};

void TestReportWindows::initTestCase()
{
    QVERIFY(InstallQtTranslations(*QCoreApplication::instance()));
}

void TestReportWindows::init()
{
    m_db.emplace();
    m_clock.emplace(Now);
    m_messages.emplace();
}

void TestReportWindows::cleanup()
{
    // Every test has to close or reject all the windows it opened, or it fails here before the
    // fixtures are dropped.
    QCOMPARE(openWindows(), QStringList());
    m_messages.reset();
    m_clock.reset();
    m_db.reset();
}

void TestReportWindows::reportWindowOpensOnTodayWithOptionOne()
{
    // The fake clock set in init makes today 21 September 2005, which both pickers must start on.
    FrmReport window(ShopName);
    QCOMPARE(window.windowTitle(), QStringLiteral("รายงาน"));
    QCOMPARE(window.dtpDate1()->date(), Now.date());
    QCOMPARE(window.dtpDate2()->date(), Now.date());
    QCOMPARE(window.selectedOption(), 0);

    // The four radio buttons share the object name Option1, and their numbered captions are
    // expected in this order.
    const QList<QRadioButton*> options = window.findChildren<QRadioButton*>(QStringLiteral("Option1"));
    QStringList captions;
    for (QRadioButton* option : options)
        captions << option->text();
    QCOMPARE(captions, (QStringList{QStringLiteral("1. รายงานค่าเช่าเครื่อง เรียงตามเวลาเข้า"),
                                    QStringLiteral("2. รายงานค่าเช่าเครื่อง เรียงตามเวลาออก"),
                                    QStringLiteral("3. สรุปรายได้"), QStringLiteral("4. รายงานการยกเลิกรายการเช่า")}));
    // One group: choosing another option clears the first.
    window.option1(2)->click();
    QVERIFY(!options.at(0)->isChecked());
    // option1(2) is the third button, and selectedOption reports the same index 2.
    QCOMPARE(window.selectedOption(), 2);

    QAction* report = action(window.toolbar(), QStringLiteral("Report"));
    QAction* cancel = action(window.toolbar(), QStringLiteral("Cancel"));
    QVERIFY(report && cancel);
    QCOMPARE(report->text(), QStringLiteral("รายงาน"));
    QCOMPARE(report->toolTip(), QStringLiteral("รายงานประจำวัน"));
    // The Cancel text keeps its leading space and its two trailing spaces, and the comparison is
    // exact.
    QCOMPARE(cancel->text(), QStringLiteral(" ยกเลิก  "));
    QCOMPARE(cancel->toolTip(), QStringLiteral("ยกเลิกการใช้งาน"));
}

// Each row gives the option index, the range set in the pickers, and the layout name, title and
// row count the report must pass to the preview. Three rentals fall on 21/09/2005: the two
// listings show all three, the income summary gives one row, and the cancellation report gives
// none because addRentals cancels nothing.
void TestReportWindows::reportCommandRunsTheChosenReport_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rows");
    const QDate day(2005, 9, 21);
    QTest::newRow("1 on one day") << 0 << day << day << QStringLiteral("rep0001")
                                  << QStringLiteral("รายงานค่าเช่าเครื่อง  ประจำวันที่ 21/09/2548  (จัดเรียงตามเวลาที่เข้า)") << 3;
    // Given 25/09 to 20/09, the report swaps the dates, so the title runs from 20/09/2548 to
    // 25/09/2548 and the three rentals of the 21st fall inside the range.
    QTest::newRow("2, range given backwards")
        << 1 << QDate(2005, 9, 25) << QDate(2005, 9, 20) << QStringLiteral("rep0001")
        << QStringLiteral("รายงานค่าเช่าเครื่อง  ระหว่างวันที่ 20/09/2548  ถึง  วันที่ 25/09/2548  (จัดเรียงตามเวลาที่ออก)")
        << 3;
    QTest::newRow("3") << 2 << day << day << QStringLiteral("rep0003")
                       << QStringLiteral("รายงานสรุปรายได้  ประจำวันที่ 21/09/2548") << 1;
    QTest::newRow("4, nothing cancelled") << 3 << day << day << QStringLiteral("rep0002")
                                          << QStringLiteral("รายงานการลบรายการประจำวันที่ 21/09/2548") << 0;
}

void TestReportWindows::reportCommandRunsTheChosenReport()
{
    QFETCH(int, option);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, layout);
    QFETCH(QString, title);
    QFETCH(int, rows);
    addRentals(3);
    FrmReport window(ShopName);
    std::optional<Previewed> previewed;
    // With a preview handler set, the Report command passes the document to the handler instead of
    // opening a preview window, so the test can read the document directly.
    window.setPreviewHandler([&](ReportDocument& document) {
        // The pickers already show the range the report uses.
        QVERIFY(window.dtpDate1()->date() <= window.dtpDate2()->date());
        previewed = Previewed{document.layout().name, document.title(), document.cafeName(), document.rowCount()};
    });
    window.dtpDate1()->setDate(from);
    window.dtpDate2()->setDate(to);
    window.option1(option)->click();
    action(window.toolbar(), QStringLiteral("Report"))->trigger();

    QVERIFY(previewed);
    QCOMPARE(previewed->layout, layout);
    QCOMPARE(previewed->title, title);
    QCOMPARE(previewed->cafeName, QStringLiteral("ร้านทดสอบ"));
    QCOMPARE(previewed->rows, rows);
    // After the run, the pickers themselves hold the swapped range, with the earlier date first.
    QCOMPARE(window.dtpDate1()->date(), std::min(from, to));
    QCOMPARE(window.dtpDate2()->date(), std::max(from, to));
}

void TestReportWindows::pickersShowAndTakeBuddhistEraYears()
{
    FrmReport window(ShopName);
    QString title;
    window.setPreviewHandler([&](ReportDocument& document) { title = document.title(); });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(shownText(window.dtpDate1()), QStringLiteral("21/09/2548"));
    QCOMPARE(shownText(window.dtpDate2()), QStringLiteral("21/09/2548"));

    // Both dates are typed with Buddhist-era years and in reverse order, 25/09/2548 and then
    // 20/09/2548.
    typeDate(window.dtpDate1(), QStringLiteral("25092548"));
    typeDate(window.dtpDate2(), QStringLiteral("20092548"));
    // The picker stores the typed 25/09/2548 as the Gregorian date 25 September 2005.
    QCOMPARE(window.dtpDate1()->date(), QDate(2005, 9, 25));
    action(window.toolbar(), QStringLiteral("Report"))->trigger();

    // Running the report swaps the reversed range, and the pickers then show it in order, still
    // with 2548 years.
    QCOMPARE(shownText(window.dtpDate1()), QStringLiteral("20/09/2548"));
    QCOMPARE(shownText(window.dtpDate2()), QStringLiteral("25/09/2548"));
    QCOMPARE(window.dtpDate1()->date(), QDate(2005, 9, 20));
    QCOMPARE(window.dtpDate2()->date(), QDate(2005, 9, 25));
    // No option was clicked, so the default index 0 gives the listing sorted by time in for the
    // range.
    QCOMPARE(title, QStringLiteral("รายงานค่าเช่าเครื่อง  ระหว่างวันที่ 20/09/2548  ถึง  วันที่ 25/09/2548  (จัดเรียงตามเวลาที่เข้า)"));
}

void TestReportWindows::escapeAndCancelCloseTheWindow()
{
    // A fresh window is opened on each pass, closed once by the Escape key on a picker and once by
    // the Cancel action.
    for (bool escape : {true, false}) {
        FrmReport window(ShopName);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (escape)
            QTest::keyClick(window.dtpDate1(), Qt::Key_Escape);
        else
            action(window.toolbar(), QStringLiteral("Cancel"))->trigger();
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }
}

void TestReportWindows::mainWindowReportButtonOpensTheWindow()
{
    FrmRent main;
    QString opened;
    // Because it is queued before menuClick, this runs while the report window is the active modal
    // widget. It records the window's object name and rejects it so the window closes. If no
    // FrmReport is modal, opened stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* window = qobject_cast<FrmReport*>(modal)) {
            opened = window->objectName();
            window->reject();
        }
    });
    main.menuClick(QStringLiteral("Report"));
    QCOMPARE(opened, QStringLiteral("FrmReport"));
}

void TestReportWindows::reportsCarryTheNameReadAtStartUp()
{
    // The shop name is stored before the main window loads its settings.
    m_db->setSettings(QStringLiteral("ร้านทดสอบ"), Money::fromBaht(20), Money(), 10);
    FrmRent main;
    main.load();
    // Renamed once the program runs: the reports keep the name read at start-up.
    m_db->setSettings(QStringLiteral("ร้านใหม่"), Money::fromBaht(20), Money(), 10);
    // A placeholder that matches no shop name, so a report that never runs fails the comparison.
    QString printed = QStringLiteral("(no report)");
    QTimer::singleShot(0, this, [&] {
        // Inside the report window, the handler captures the name the document carries, one report
        // is run, and the window is rejected so the menu command can return.
        if (auto* window = qobject_cast<FrmReport*>(QApplication::activeModalWidget())) {
            window->setPreviewHandler([&](ReportDocument& document) { printed = document.cafeName(); });
            action(window->toolbar(), QStringLiteral("Report"))->trigger();
            window->reject();
        }
    });
    action(main.menuBar2(), QStringLiteral("Report"))->trigger();
    QCOMPARE(printed, QStringLiteral("ร้านทดสอบ"));
    // The main window is closed so that cleanup finds no window open.
    main.close();
}

void TestReportWindows::reportShowsAModalPreviewOfTheFirstPage()
{
    addRentals(40);
    FrmReport window(ShopName);
    QStringList seen;
    // Runs inside the modal preview. It reads the title and page label of page 1, moves on with
    // Page Down, reads the label again, then closes the preview with Escape so the Report command
    // returns.
    QTimer::singleShot(0, this, [&] {
        auto* preview = qobject_cast<ReportPreview*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        seen << preview->shownPage().find(QStringLiteral("lblTitle"))->text
             << preview->shownPage().find(QStringLiteral("lblPage"))->text;
        QTest::keyClick(preview, Qt::Key_PageDown);
        seen << preview->shownPage().find(QStringLiteral("lblPage"))->text;
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    action(window.toolbar(), QStringLiteral("Report"))->trigger();
    QCOMPARE(seen, (QStringList{QStringLiteral("รายงานค่าเช่าเครื่อง  ประจำวันที่ 21/09/2548  (จัดเรียงตามเวลาที่เข้า)"),
                                QStringLiteral("หน้า 1/2"), QStringLiteral("หน้า 2/2")}));
    // Back in the report window, which can run another report.
    QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &window);
}

void TestReportWindows::previewPaintsOnlyThePageInView()
{
    addRentals(100);
    // The report is opened straight from the counter connection, without the report window, for
    // the single day of Now.
    auto document = OpenReport(CounterConnection(), ReportKind::RentalsByTimeIn, Now.date(), Now.date(), ShopName, Now.date());
    // A dynamic_cast on a reference throws if the source is of another type, so this line also
    // checks what kind of source the listing uses.
    auto& source = dynamic_cast<ListingRowSource&>(document->source());
    ReportPreview preview(*document);
    QSignalSpy painted(&preview, &ReportPreview::pagePainted);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QTRY_VERIFY(!painted.isEmpty());
    // Page 1 has been painted, yet the source reports that the full set of row keys has not been
    // loaded.
    QVERIFY(!source.keysLoaded());
    auto* number = preview.findChild<QSpinBox*>(QStringLiteral("PageNumber"));
    QCOMPARE(number->value(), 1);
    QCOMPARE(number->maximum(), 3);
    QVERIFY(!action(preview.toolbar(), QStringLiteral("Previous"))->isEnabled());

    action(preview.toolbar(), QStringLiteral("Last"))->trigger();
    // pagePainted carries a page index counted from zero, so the third page is 2 while the spin
    // box shows 3.
    QTRY_COMPARE(painted.last().at(0).toInt(), 2);
    QCOMPARE(number->value(), 3);
    QVERIFY(!action(preview.toolbar(), QStringLiteral("Next"))->isEnabled());
    // The first record on page 3 is number 77, so the first two pages hold 76 rows between them
    // and the third holds the remaining 24 of the 100.
    QCOMPARE(preview.shownPage().texts(QStringLiteral("txtRecNo")).first(), QStringLiteral("77"));

    number->setValue(2);
    QTRY_COMPARE(painted.last().at(0).toInt(), 1);
    QSet<int> pages;
    // Every page that was shown was painted at least once, and no index beyond 2 was painted.
    for (const QList<QVariant>& signal : painted)
        pages.insert(signal.at(0).toInt());
    QCOMPARE(pages, (QSet<int>{0, 1, 2}));
    preview.close();
}

void TestReportWindows::previewZooms()
{
    auto document = OpenReport(CounterConnection(), ReportKind::IncomeSummary, Now.date(), Now.date(), ShopName, Now.date());
    ReportPreview preview(*document);
    auto* view = preview.findChild<ReportPageView*>();
    QVERIFY(view);
    // This is the view's size before zooming. The 16838 and 11906 compared below are the height
    // and width of an A4 sheet in twips, a ratio of about 1.414.
    const QSize full = view->size();
    // Choosing 50% sets the zoom to 0.5 and halves both sides of the view, allowing one pixel for
    // rounding.
    preview.findChild<QComboBox*>(QStringLiteral("Zoom"))->setCurrentText(QStringLiteral("50%"));
    QCOMPARE(preview.zoom(), 0.5);
    QVERIFY(qAbs(view->width() * 2 - full.width()) <= 1);
    QVERIFY(qAbs(view->height() * 2 - full.height()) <= 1);
    // An A4 sheet keeps its shape.
    QVERIFY(qAbs(double(full.height()) / full.width() - 16838.0 / 11906.0) < 0.01);
}

void TestReportWindows::previewSavesPdfAndCsv()
{
    addRentals(3);
    auto document = OpenReport(CounterConnection(), ReportKind::RentalsByTimeOut, Now.date(), Now.date(), ShopName, Now.date());
    ReportPreview preview(*document);
    // The chooser answers with a path that has no extension; the preview adds .pdf or .csv, and
    // the files are looked for at those paths.
    QString chosen = m_db->folder() + QStringLiteral("/september");
    QStringList suggestions;
    // Stands in for the file dialog: it records the suggested name and returns whatever chosen
    // holds at that moment.
    preview.setFileChooser([&](const QString&, const QString& suggested, const QString&) {
        suggestions << suggested;
        return chosen;
    });

    action(preview.toolbar(), QStringLiteral("Pdf"))->trigger();
    QFile pdf(chosen + QStringLiteral(".pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with the five bytes %PDF-.
    QVERIFY(pdf.read(5) == "%PDF-");
    action(preview.toolbar(), QStringLiteral("Csv"))->trigger();
    QFile csv(chosen + QStringLiteral(".csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Four CRLF-terminated lines are written for three rentals, one line more than the number of
    // rows.
    QCOMPARE(csv.readAll().count("\r\n"), 4);
    QCOMPARE(m_messages->dones().size(), 2);
    // The suggested names checked next turn the title's slashes into hyphens and each run of
    // spaces into a single hyphen, so 21/09/2548 becomes 21-09-2548. The names are placed under
    // the home folder.
    QVERIFY(m_messages->dones().at(0).contains(QStringLiteral("september.pdf")));
    // Named after the report's title, which holds slashes in its dates.
    QCOMPARE(suggestions,
             QStringList({QDir::home().filePath(
                              QStringLiteral("รายงานค่าเช่าเครื่อง-ประจำวันที่-21-09-2548-(จัดเรียงตามเวลาที่ออก).pdf")),
                          QDir::home().filePath(QStringLiteral(
                              "รายงานค่าเช่าเครื่อง-ประจำวันที่-21-09-2548-(จัดเรียงตามเวลาที่ออก).csv"))}));

    // A folder that is not there: the operator is told, nothing is claimed saved.
    chosen = m_db->folder() + QStringLiteral("/missing/report");
    // Saving into a folder that does not exist gives one error naming the file and adds no done
    // message.
    action(preview.toolbar(), QStringLiteral("Pdf"))->trigger();
    QCOMPARE(m_messages->errors().size(), 1);
    QVERIFY(m_messages->errors().at(0).contains(QStringLiteral("report.pdf")));
    QCOMPARE(m_messages->dones().size(), 2);

    // Choosing no file does nothing.
    chosen.clear();
    // An empty answer from the chooser adds no message at all, so the records stay at two done
    // messages and one error.
    action(preview.toolbar(), QStringLiteral("Csv"))->trigger();
    QCOMPARE(m_messages->records().size(), 3);
}

void TestReportWindows::printerGetsThePagesAskedFor()
{
    addRentals(100);
    auto document = OpenReport(CounterConnection(), ReportKind::RentalsByTimeIn, Now.date(), Now.date(), ShopName, Now.date());
    QCOMPARE(document->pageCount(), 3);
    // The printer as the preview sets it up, printing into a file instead of a print queue.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = m_db->folder() + QStringLiteral("/printed.pdf");
    printer.setOutputFileName(path);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setFullPage(true);
    QList<int> done;
    // Only pages 1 to 2 of the three are asked for. The callback gets the page just painted and
    // the number of pages asked for, and returning true lets painting continue.
    QCOMPARE(PaintReportPages(*document, printer, 1, 2, [&](int page, int total) {
                 done << page << total;
                 return true;
             }),
             ReportOutput::Done);
    QCOMPARE(done, (QList<int>{1, 2, 2, 2}));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    // waitForFinished also returns false when the program cannot be started, so without pdfinfo
    // the rest of the test is skipped rather than failed.
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        QSKIP("pdfinfo (poppler-utils) is not installed");
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));

    // Scaled to the printer's resolution from the sheet's corner: the print date ends at the right
    // edge of its box, (628 + 8820 + 1620) twips = 553.4 pt, at the foot of the page.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    // Captures xMin, yMin and xMax of every word reading 21/09/2548, which appears both in the
    // title and as the print date.
    const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\"[^>]*>21/09/2548<"));
    auto matches = word.globalMatch(QString::fromUtf8(text.readAllStandardOutput()));
    double xMax = 0;
    double yMin = 0;
    // The match with the largest yMin lies lowest on its page, because pdftotext measures y
    // downward from the top; that match is the print date at the foot.
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (match.captured(2).toDouble() > yMin) {
            yMin = match.captured(2).toDouble();
            xMax = match.captured(3).toDouble();
        }
    }
    // 553.4 pt is the 11068 twips divided by 20, the number of twips in a point.
    QVERIFY2(qAbs(xMax - 553.4) < 1.0, qPrintable(QString::number(xMax)));
    // An A4 page is about 842 pt tall, so a yMin between 780 and 820 lies near the bottom.
    QVERIFY2(yMin > 780 && yMin < 820, qPrintable(QString::number(yMin)));
}

void TestReportWindows::dialogsFromQtSpeakThai_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("dialogs");
    // The print command opens QPrintDialog and, through its properties button,
    // QPrintPropertiesDialog; each save command opens a single QFileDialog.
    QTest::newRow("print") << QStringLiteral("Print")
                           << QStringList{QStringLiteral("QPrintDialog"), QStringLiteral("QPrintPropertiesDialog")};
    QTest::newRow("save as PDF") << QStringLiteral("Pdf") << QStringList{QStringLiteral("QFileDialog")};
    QTest::newRow("save as CSV") << QStringLiteral("Csv") << QStringList{QStringLiteral("QFileDialog")};
}

void TestReportWindows::dialogsFromQtSpeakThai()
{
    QFETCH(QString, command);
    QFETCH(QStringList, dialogs);
    addRentals(3);
    auto document = OpenReport(CounterConnection(), ReportKind::RentalsByTimeIn, Now.date(), Now.date(), ShopName, Now.date());
    ReportPreview preview(*document);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // The preview itself first, then the dialog its command opens, all of it unfolded.
    QCOMPARE(englishCaptions(&preview), QStringList());
    QStringList english;
    QStringList opened;
    // Each dialog looked at in turn, the printer's properties from within the print dialog.
    std::function<void()> inspect = [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Does nothing when no modal widget is active, when the active one is the preview itself,
        // or when a dialog of this class was already inspected.
        if (!dialog || dialog == &preview || opened.contains(QString::fromLatin1(dialog->metaObject()->className())))
            return;
        opened << QString::fromLatin1(dialog->metaObject()->className());
        const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        for (QPushButton* button : buttons) {
            // The print dialog's options fold out.
            if (button->isVisible() && button->text().endsWith(QLatin1String(">>")))
                button->click();
        }
        english << englishCaptions(dialog);
        // Each tab is made current in turn, because englishCaptions only looks at visible widgets.
        if (auto* tabs = dialog->findChild<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                english << englishCaptions(dialog);
            }
        }
        auto* properties = dialog->findChild<QPushButton*>(QStringLiteral("properties"));
        if (properties && properties->isVisible() && properties->isEnabled()) {
            QTimer::singleShot(0, this, inspect);
            properties->click();
        }
        // Each dialog is rejected once inspected, so nothing is printed or saved and the command
        // that opened it can return.
        qobject_cast<QDialog*>(dialog)->reject();
    };
    QTimer::singleShot(0, this, inspect);
    action(preview.toolbar(), command)->trigger();
    QCOMPARE(opened, dialogs);
    english.removeDuplicates();
    // Each English caption is printed as a warning so that a failure shows which texts were found.
    for (const QString& caption : english)
        qWarning("%s", qPrintable(caption));
    QCOMPARE(english, QStringList());
    // Cancelling the dialogs must raise no message box.
    QCOMPARE(m_messages->records().size(), 0);
    preview.close();
}

// QTEST_MAIN creates the application object and runs the slots. The moc output is included here
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
