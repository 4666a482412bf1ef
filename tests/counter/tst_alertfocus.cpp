// Runs itself on a private X server (xvfb-run): whether a window takes the keyboard focus is the
// window system's doing, which the offscreen platform does not model (it activates every window
// it shows).
#include "desk/board/frmcomin.h"
#include "desk/board/frmrent.h"
#include "desk/board/lostlinkalerts.h"
#include "domain/stationenrolments.h"
#include "service/enrolment.h"
#include "service/stationservice.h"
#include "store/connection.h"
#include "support/fakeclock.h"
#include "support/openwindows.h"
#include "support/privatex.h"
#include "support/scriptedmessages.h"
#include "support/testdatabase.h"
#include "widgets/application.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "desk/board/stationbuttonbar.h"

#include <memory>

namespace {
const QDateTime Start(QDate(2026, 12, 13), QTime(14, 0, 5));

// As the operator types: each key goes wherever the keyboard focus is at that moment; a key with
// nowhere to go is lost.
void type(const QString& keys)
{
    for (const QChar key : keys) {
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClick(focus, key.toLatin1());
    }
}
} // namespace

class TestAlertFocus : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void alertLeavesTheTypingAlone();
};

void TestAlertFocus::cleanup()
{
    QCOMPARE(openWindows(), QStringList());
}

void TestAlertFocus::alertLeavesTheTypingAlone()
{
    TestDatabase db;
    FakeClock clock(Start);
    ScriptedMessages messages;
    QTemporaryDir folder;
    db.setSettings(QStringLiteral("ร้านทดสอบ"), Money::fromBaht(20), Money(), 4);
    const QString authority = folder.filePath(QStringLiteral("authority"));
    QVERIFY(
        Enrolment::enrol(CounterConnection(), authority, 1, folder.filePath(QStringLiteral("com-01")), Start)
            .done);
    // Station 1 in use, enrolled, and never linked: its lost-link alert is due 30 s on.
    db.occupy(QStringLiteral("01"), QString(), QStringLiteral("ลูกค้า"), Start.addSecs(-600));
    const auto identity = Enrolment::loadServiceIdentity(authority);
    QVERIFY(identity);
    StationService service(db.path(), *identity);

    FrmRent window;
    window.setBeeper([] {});
    window.load();
    window.watchStations(&service);
    window.show();
    // No window manager on the private server: the operator's click on the window, as it were.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QString typed;
    bool alertOpenAfter = false;
    bool checked = false;
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = window.findChild<frmComIn*>();
        QVERIFY(dialog);
        // However this ends, the dialog closes and the test goes on.
        const std::unique_ptr<frmComIn, void (*)(frmComIn*)> closing(dialog,
                                                                     [](frmComIn* open) { open->reject(); });
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("Text2"));
        QTest::mouseClick(name, Qt::LeftButton);
        QTRY_VERIFY2(name->hasFocus(),
                     qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                            : QStringLiteral("none")));
        type(QStringLiteral("Somchai"));
        clock.advanceSeconds(31);
        window.linkTick();
        const QList<QMessageBox*> alerts = window.findChildren<QMessageBox*>(QStringLiteral("frmLostLink"));
        QCOMPARE(alerts.size(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(alerts.first()));
        // Time for the window system to hand the focus over, if anything asked it to.
        QTest::qWait(300);
        // The space would press a focused OK and close the alert unread.
        type(QStringLiteral(" Jaidee"));
        typed = name->text();
        alertOpenAfter = alerts.first()->isVisible();
        checked = true;
        alerts.first()->close();
    });
    window.stationButtons()->button(QStringLiteral("COM02"))->click();
    QVERIFY(checked);
    QCOMPARE(typed, QStringLiteral("Somchai Jaidee"));
    QVERIFY(alertOpenAfter);
    window.close();
}

int main(int argc, char** argv)
{
    runOnPrivateX(argc, argv);
    Application app(argc, argv);
    TestAlertFocus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_alertfocus.moc"
