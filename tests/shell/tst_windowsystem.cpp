/*
 * Checks what the X window system shows of the program's windows: titles read back from the
 * server's _NET_WM_NAME property, the Thai titles, buttons, icons and Enter answers of the message
 * boxes, and the file name Qt's print dialog proposes. Each test that opens a modal box arms a
 * zero-delay timer before the blocking call, so the timer's lambda runs inside that box's event
 * loop, records what is shown, then answers with Enter or a button. cleanup then requires that no
 * window is left open.
 */
#include "desk/board/frmcomin.h"
#include "desk/board/frmrent.h"
#include "desk/owner/cashupoutput.h"
#include "domain/shopsettings.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/privatex.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"
#include "widgets/application.h"
#include "widgets/boxmessages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstring>

namespace {

// Asks with only_if_exists set to 0, so the server creates the atom if it is missing; a failed
// reply gives XCB_ATOM_NONE. The reply is allocated by xcb and must be released with free.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The title as the X server holds it for the window manager: what the operator reads.
QString serverTitle(QWidget* window)
{
    // An empty result means not on X11 or no native window yet, which waitForServerTitle reads as
    // "not there yet".
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window->windowHandle())
        return {};
    xcb_connection_t* connection = x11->connection();
    // Reads the property as UTF8_STRING, up to 4096 32-bit units, so the Thai title arrives as
    // UTF-8 bytes and is decoded as such.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, xcb_window_t(window->winId()), internAtom(connection, "_NET_WM_NAME"),
                         internAtom(connection, "UTF8_STRING"), 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    QString title;
    if (reply) {
        title = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                  xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return title;
}

QString waitForServerTitle(QWidget* window)
{
    // The property reaches the server some time after show(), so this polls for up to 5 seconds;
    // on timeout it returns empty and the caller's compare fails.
    if (!QTest::qWaitFor([window] { return !serverTitle(window).isEmpty(); }, 5000))
        return {};
    return serverTitle(window);
}

// Hidden buttons are left out, and sorting makes the result independent of the platform's button
// order; boxesSpeakThai sorts its expected list the same way.
QStringList buttonTexts(QWidget* box)
{
    QStringList texts;
    for (const QPushButton* button : box->findChildren<QPushButton*>()) {
        if (button->isVisible())
            texts << button->text();
    }
    texts.sort();
    return texts;
}

} // namespace

// What the window system shows of the program's windows: their titles and the boxes' buttons.
class TestWindowSystem : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void windowTitlesAreExactlyTheirOwn();
    void boxesSpeakThai_data();
    void boxesSpeakThai();
    void printToFileWritesTheProposedName();
};

void TestWindowSystem::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

void TestWindowSystem::windowTitlesAreExactlyTheirOwn()
{
    TestDatabase db;
    db.setSettings(QStringLiteral("ร้านทดสอบ"), Money::fromBaht(20), Money(), 10);
    FakeClock clock(QDateTime(QDate(2005, 9, 21), QTime(15, 0)));
    FrmRent window;
    window.load();
    window.show();
    // The server's copy and Qt's own window title must both be exactly the program name with the
    // shop name in brackets.
    QCOMPARE(waitForServerTitle(&window), QStringLiteral("Brimvale (ร้านทดสอบ)"));
    QCOMPARE(window.windowHandle()->title(), QStringLiteral("Brimvale (ร้านทดสอบ)"));

    frmComIn dialog(&window);
    dialog.show();
    QCOMPARE(waitForServerTitle(&dialog), QStringLiteral("เพิ่มผู้ใช้เครื่อง"));
    dialog.close();
    window.close();
}

void TestWindowSystem::boxesSpeakThai_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("enterAnswers"); // what Enter at once gives
    QTest::addColumn<int>("icon");

    const QStringList ok{QStringLiteral("ตกลง")};
    const QStringList yesNo{QStringLiteral("ใช่"), QStringLiteral("ไม่ใช่")};
    const QStringList okCancel{QStringLiteral("ตกลง"), QStringLiteral("ยกเลิก")};
    // The info box expects a Warning icon while done expects Information; the input box is no
    // QMessageBox, so its expected icon is -1, the value shownIcon starts with.
    QTest::newRow("error") << "error"
                           << "ข้อผิดพลาด" << ok << "" << int(QMessageBox::Critical);
    QTest::newRow("information") << "info"
                                 << "แจ้งให้ทราบ" << ok << "" << int(QMessageBox::Warning);
    QTest::newRow("done, as a file saved") << "done"
                                           << "แจ้งให้ทราบ" << ok << "" << int(QMessageBox::Information);
    QTest::newRow("question, No by default") << "no"
                                             << "คำถาม" << yesNo << "No" << int(QMessageBox::Question);
    QTest::newRow("question, Yes by default") << "yes"
                                              << "คำถาม" << yesNo << "Yes" << int(QMessageBox::Question);
    QTest::newRow("input box") << "input"
                               << "ล้างข้อมูล" << okCancel << "typed" << -1;
}

void TestWindowSystem::boxesSpeakThai()
{
    QFETCH(QString, box);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    QFETCH(QString, enterAnswers);
    QFETCH(int, icon);

    QString shownTitle;
    int shownIcon = -1;
    QStringList shownButtons;
    // Queued before the box opens, it fires once the box's modal loop is running; with no modal
    // widget it returns and leaves the recorded values empty, so the compares fail.
    QTimer::singleShot(0, this, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown)
            return;
        shownTitle = waitForServerTitle(shown);
        shownButtons = buttonTexts(shown);
        if (auto* message = qobject_cast<QMessageBox*>(shown))
            shownIcon = message->icon();
        // An input box gets the text "typed" and Return, making the answer "typed"; a message box
        // gets Return, which presses its default button, No for the "no" row and Yes for the "yes"
        // row.
        if (auto* field = shown->findChild<QLineEdit*>()) {
            QTest::keyClicks(field, QStringLiteral("typed"));
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            QTest::keyClick(shown, Qt::Key_Return);
        }
    });

    BoxMessages messages;
    QString answer;
    if (box == QLatin1String("error")) {
        messages.showError(QStringLiteral("ข้อความ"));
    } else if (box == QLatin1String("info")) {
        messages.showInfo(QStringLiteral("ข้อความ"));
    } else if (box == QLatin1String("done")) {
        messages.showDone(QStringLiteral("ข้อความ"));
    } else if (box == QLatin1String("input")) {
        answer = messages.inputBox(QStringLiteral("รหัสผ่าน"), title);
    } else {
        // The second argument makes Yes the default only for the "yes" row, and the chosen button
        // is turned into the text the row expects.
        answer = messages.askYesNo(QStringLiteral("ต้องการบันทึก  หรือไม่"), box == QLatin1String("yes")) ==
                         Messages::Yes
                     ? QStringLiteral("Yes")
                     : QStringLiteral("No");
    }
    buttons.sort();
    QCOMPARE(shownButtons, buttons);
    QCOMPARE(shownTitle, title);
    QCOMPARE(answer, enterAnswers);
    QCOMPARE(shownIcon, icon);
}

void TestWindowSystem::printToFileWritesTheProposedName()
{
    // Qt's print dialog proposes its file (from the document's name) only on X.
    QTemporaryDir home;
    // HOME points at a temporary directory so the proposed file lands there; the old value is put
    // back right after printing, before any compare can end the test.
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    TestDatabase db; // the counter's roll the sheet is laid out for
    ScriptedMessages messages;
    CashUp cashUp;
    cashUp.time = QDateTime(QDate(2005, 9, 21), QTime(22, 0));
    // The year 2005 appears as 2548, the Thai-calendar year (2005 + 543), and the time 22:00 as
    // 22.00.
    const QString expected = home.filePath(QStringLiteral("ปิดยอด-21-09-2548-22.00.pdf"));
    QString proposed;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        // The last entry of the printer list is taken to be printing to a file, which fills the
        // filename field.
        printers->setCurrentIndex(printers->count() - 1); // print to file
        proposed = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->text();
        // Any other name would stop on Qt's own warning box.
        dialog->findChild<QDialogButtonBox*>()
            ->button(proposed == expected ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
            ->click();
    });
    // Prints with no parent widget; the lambda above has clicked Ok only if the proposed name
    // matched, so printed and the file's existence both depend on it.
    const bool printed = CashUpOutput::print(nullptr, cashUp, ShopSetup::DefaultName);
    qputenv("HOME", previousHome);
    QCOMPARE(proposed, expected);
    QCOMPARE(messages.errors(), QStringList());
    QVERIFY(printed);
    QVERIFY(QFile::exists(proposed));
}

// The titles are read from a real X server: the test runs itself on a private one.
int main(int argc, char** argv)
{
    // Called before Application is constructed, so the application starts on that server.
    runOnPrivateX(argc, argv);
    Application app(argc, argv);
    TestWindowSystem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsystem.moc"
