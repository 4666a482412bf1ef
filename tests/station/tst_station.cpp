#include "stationrig.h"

#include "station/lockwindow.h"
#include "station/screenlock.h"
#include "station/stationclient.h"
#include "station/stationdisplay.h"
#include "station/stationlink.h"
#include "station/stationnotice.h"
#include "station/usagestrip.h"

#include "link/stationbundle.h"

#include "base/formatting.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using AtEnd = StationState::AtEnd;

namespace {

const QString Program = QStringLiteral(BRIMVALE_STATION_PROGRAM);

// The state a table names: "free", "maintenance", "in use" (60 minutes booked, 12 used), "open"
// (nothing booked), "time up" / "past end" with the end locking or warning, "extra time".
StationState namedState(const QString& name)
{
    const auto atEnd = name.endsWith(u"warn"_s) ? AtEnd::Warn : AtEnd::Lock;
    if (name == u"free"_s)
        return StationRig::freeState();
    if (name == u"maintenance"_s) {
        StationState state = StationRig::freeState();
        state.use = StationState::Use::Maintenance;
        return state;
    }
    if (name == u"in use"_s)
        return StationRig::inUse(60, 12 * 60);
    if (name == u"open"_s)
        return StationRig::inUse(0, 12 * 60);
    if (name.startsWith(u"time up"_s)) {
        StationState state = StationRig::inUse(60, 61 * 60, atEnd);
        state.use = StationState::Use::TimeUp;
        return state;
    }
    if (name.startsWith(u"past end"_s))
        return StationRig::inUse(60, 61 * 60, atEnd);
    if (name == u"extra time"_s)
        return StationRig::inUse(90, 61 * 60);
    qFatal("no state named %s", qPrintable(name));
}

// A lock that holds at once and keeps what it was told to show.
class RecordingLock final : public ScreenLock
{
public:
    void engage() override { setHeld(true); }
    void release() override { setHeld(false); }
    bool held() const override { return m_held; }
    void setTexts(const LockTexts& texts) override { shown = texts; }
    LockTexts shown;

private:
    void setHeld(bool held)
    {
        if (held != m_held)
            emit heldChanged(m_held = held);
    }
    bool m_held = false;
};

template <typename T> T* shownWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<T*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

QString labelText(const QWidget* window, const QString& name)
{
    const auto* label = window->findChild<QLabel*>(name);
    return label && label->isVisibleTo(window) ? label->text() : QString();
}

// Another client of the test's X server: a small window of its own, what reaches it, and whether
// it can take the keyboard.
class XProbe
{
public:
    explicit XProbe(const QString& display)
    {
        m_connection = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 20, 300, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~XProbe() { xcb_disconnect(m_connection); }

    bool ok() const { return !xcb_connection_has_error(m_connection) && m_window != 0; }
    QString window() const { return QString::number(m_window); }

    // Key presses and clicks that reached the window since last asked.
    int arrived()
    {
        int count = 0;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const auto type = event->response_type & 0x7f;
            count += type == XCB_KEY_PRESS || type == XCB_BUTTON_PRESS;
            std::free(event);
        }
        return count;
    }

    bool focused()
    {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const bool ours = reply && reply->focus == m_window;
        std::free(reply);
        return ours;
    }

    bool grabKeyboard()
    {
        const auto cookie = xcb_grab_keyboard(m_connection, 0, m_window, XCB_CURRENT_TIME,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(m_connection, cookie, nullptr);
        const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        return grabbed;
    }

    void ungrabKeyboard()
    {
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    // Whether this client could take the keyboard; it lets it go at once.
    bool canGrabKeyboard()
    {
        const bool grabbed = grabKeyboard();
        ungrabKeyboard();
        return grabbed;
    }

    // The windows other clients have mapped over the whole screen.
    QList<xcb_window_t> covers()
    {
        QList<xcb_window_t> found;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, screen->root), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr);
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                geometry->width == screen->width_in_pixels && geometry->height == screen->height_in_pixels)
                found.append(children[i]);
            std::free(attributes);
            std::free(geometry);
        }
        std::free(tree);
        return found;
    }

    void unmap(xcb_window_t window)
    {
        xcb_unmap_window(m_connection, window);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
};

} // namespace

class TestStation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void followsTheService_data();
    void followsTheService();
    void showsTheServicesFigures();
    void customerReadsTheFigures();
    void lockSaysWhy_data();
    void lockSaysWhy();
    void stripStaysOnScreen_data();
    void stripStaysOnScreen();
    void bookedEndOnItsOwn_data();
    void bookedEndOnItsOwn();
    void noticesBeforeTheEnd_data();
    void noticesBeforeTheEnd();
    void lostLink_data();
    void lostLink();
    void notEnrolled_data();
    void notEnrolled();
    void waitsBetweenTries();
    void reconnectBacksOff();

    void lockTakesEveryKeyAndClick();
    void killedProgramComesBackLocked();
    void lockWaitsOutAnotherGrab();
    void coverComesBack();
    void pcClockCountsForNothing();
    void pcClockYearsOff_data();
    void pcClockYearsOff();
    void badBundleHoldsTheLock();

private:
    std::unique_ptr<StationClient> linkedClient();
    // The real program on the test's X server, with `environment` added.
    std::unique_ptr<QProcess> startProgram(const QString& bundle, const QStringList& environment = {});
    void type(XProbe& probe);

    StationRig m_rig;
    QString m_display;
};

void TestStation::initTestCase()
{
    QVERIFY(m_rig.makeKeys());
    QVERIFY(m_rig.startService());
}

void TestStation::init()
{
    QVERIFY(m_rig.reset());
}

void TestStation::cleanup()
{
    // Let every station of the test go before the next.
    QTRY_COMPARE(m_rig.linkedStations(), 0);
}

std::unique_ptr<StationClient> TestStation::linkedClient()
{
    QString fault;
    auto client = std::make_unique<StationClient>(StationBundle::load(m_rig.goodBundle(), &fault));
    if (!client->enrolled())
        qWarning() << fault;
    client->start();
    return client;
}

void TestStation::followsTheService_data()
{
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QString>("locked"); // after each state: L locked, U unlocked
    QTest::newRow("free") << QStringList{u"free"_s} << u"L"_s;
    QTest::newRow("maintenance") << QStringList{u"maintenance"_s} << u"L"_s;
    QTest::newRow("check-in, then payment") << QStringList{u"in use"_s, u"free"_s} << u"UL"_s;
    QTest::newRow("open rental") << QStringList{u"open"_s} << u"U"_s;
    QTest::newRow("time up, the shop locks") << QStringList{u"in use"_s, u"time up lock"_s} << u"UL"_s;
    QTest::newRow("time up, the shop warns") << QStringList{u"time up warn"_s} << u"U"_s;
    QTest::newRow("past the end, the shop locks") << QStringList{u"past end lock"_s} << u"L"_s;
    QTest::newRow("past the end, the shop warns") << QStringList{u"past end warn"_s} << u"U"_s;
    QTest::newRow("extra time after time up") << QStringList{u"time up lock"_s, u"extra time"_s} << u"LU"_s;
    QTest::newRow("moved away") << QStringList{u"in use"_s, u"free"_s, u"in use"_s} << u"ULU"_s;
}

void TestStation::followsTheService()
{
    QFETCH(QStringList, states);
    QFETCH(QString, locked);
    const auto client = linkedClient();
    QVERIFY(client->locked());
    for (qsizetype i = 0; i < states.size(); ++i) {
        StationState state = namedState(states[i]);
        // The shop's name tells when the client has the state.
        state.shop = u"ร้าน %1"_s.arg(i);
        m_rig.send(state);
        QTRY_COMPARE_WITH_TIMEOUT(client->shop(), state.shop, 10000);
        QCOMPARE(client->locked() ? u'L' : u'U', locked[i]);
    }
}

void TestStation::showsTheServicesFigures()
{
    const auto client = linkedClient();
    StationState state = StationRig::inUse(60, 12 * 60 + 5);
    state.charge = Money::fromUnits(205000);
    // The service's clock is ten hours ahead of this machine's: the client counts from it alone.
    state.now = state.now.addSecs(10 * 3600);
    state.checkIn = state.checkIn.addSecs(10 * 3600);
    m_rig.send(state);
    QTRY_VERIFY_WITH_TIMEOUT(!client->locked(), 10000);
    QCOMPARE(client->minutesUsed(), 12);
    QCOMPARE(client->minutesLeft(), 48);
    QCOMPARE(client->charge(), Money::fromUnits(205000));
    QCOMPARE(client->warning(), QString());
    QCOMPARE(client->serviceNow()->time().hour(), state.now.time().hour());
}

void TestStation::customerReadsTheFigures()
{
    const auto client = linkedClient();
    RecordingLock lock;
    StationDisplay display(*client, lock);
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 10000);
    QCOMPARE(lock.shown.line, u"ติดต่อเคาน์เตอร์เพื่อเริ่มใช้งาน"_s);
    QCOMPARE(lock.shown.station, u"com-07"_s);

    // Four and a half minutes left, by a service clock ten hours off this machine's.
    StationState state = StationRig::inUse(60, 60 * 60 - 270);
    state.charge = Money::fromUnits(1234500);
    state.now = state.now.addSecs(10 * 3600);
    state.checkIn = state.checkIn.addSecs(10 * 3600);
    m_rig.send(state);
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(false), 10000);
    QCOMPARE(lock.shown.shop, u"ร้านบริมเวล"_s);
    QCOMPARE(lock.shown.time, TimeOfDayText(state.now));
    UsageStrip* strip = shownWindow<UsageStrip>();
    QVERIFY(strip);
    QCOMPARE(labelText(strip, u"station"_s), u"com-07"_s);
    QCOMPARE(labelText(strip, u"used"_s), u"ใช้ไป 55 นาที"_s);
    QCOMPARE(labelText(strip, u"left"_s), u"เหลือ 5 นาที"_s);
    QCOMPARE(labelText(strip, u"charge"_s), u"123.45 บาท"_s);
    QCOMPARE(labelText(strip, u"warning"_s), QString());
    StationNotice* notice = shownWindow<StationNotice>();
    QVERIFY(notice);
    QCOMPARE(labelText(notice, u"text"_s), u"เหลือเวลาอีก 5 นาที"_s);

    // A click sends the strip to the next corner, and on round; it stays shown.
    const QPoint first = strip->pos();
    QTest::mouseClick(strip, Qt::LeftButton);
    QVERIFY(strip->pos() != first);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(strip, Qt::LeftButton);
    QCOMPARE(strip->pos(), first);
    strip->close();
    QVERIFY(strip->isVisible());

    m_rig.send(StationRig::freeState());
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 10000);
    QVERIFY(!shownWindow<UsageStrip>());
    QVERIFY(!shownWindow<StationNotice>());
}

void TestStation::lockSaysWhy_data()
{
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("figures");
    const QString start = u"ติดต่อเคาน์เตอร์เพื่อเริ่มใช้งาน"_s;
    const QString pay = u"หมดเวลาใช้งานแล้ว กรุณาชำระเงินที่เคาน์เตอร์"_s;
    QTest::newRow("free") << QStringList{u"free"_s} << start << QString();
    QTest::newRow("paid") << QStringList{u"in use"_s, u"free"_s} << start << QString();
    QTest::newRow("booked time over, the shop locks")
        << QStringList{u"in use"_s, u"past end lock"_s} << u"หมดเวลาที่จองไว้แล้ว กรุณาชำระเงินที่เคาน์เตอร์"_s
        << u"ใช้ไป 1 ชม. 1 นาที · ค่าเช่า 20.00 บาท"_s;
    QTest::newRow("time up, the shop locks")
        << QStringList{u"time up lock"_s} << u"หมดเวลาที่จองไว้แล้ว กรุณาชำระเงินที่เคาน์เตอร์"_s
        << u"ใช้ไป 1 ชม. 1 นาที · ค่าเช่า 20.00 บาท"_s;
    // Reset at the counter while in use: the rental is gone from the books, not paid.
    QTest::newRow("reset while in use")
        << QStringList{u"in use"_s, u"unsettled"_s} << pay << u"ใช้ไป 12 นาที · ค่าเช่า 20.00 บาท"_s;
    QTest::newRow("rented again after a reset")
        << QStringList{u"unsettled"_s, u"in use"_s, u"free"_s} << start << QString();
}

void TestStation::lockSaysWhy()
{
    QFETCH(QStringList, states);
    QFETCH(QString, line);
    QFETCH(QString, figures);
    const auto client = linkedClient();
    RecordingLock lock;
    StationDisplay display(*client, lock);
    for (qsizetype i = 0; i < states.size(); ++i) {
        StationState state = namedState(states[i] == u"unsettled"_s ? u"in use"_s : states[i]);
        if (states[i] == u"unsettled"_s) {
            state.use = StationState::Use::Free;
            state.unsettled = true;
        }
        state.shop = u"ร้าน %1"_s.arg(i);
        m_rig.send(state);
        QTRY_COMPARE_WITH_TIMEOUT(lock.shown.shop, state.shop, 10000);
    }
    QVERIFY(lock.held());
    QCOMPARE(lock.shown.line, line);
    QCOMPARE(lock.shown.figures, figures);

    // As the customer reads it: the large clock says it is the time now, not the time used.
    LockWindow window;
    window.setTexts(lock.shown);
    QCOMPARE(labelText(&window, u"timeCaption"_s), u"เวลาขณะนี้"_s);
    QCOMPARE(labelText(&window, u"time"_s), lock.shown.time);
    QCOMPARE(labelText(&window, u"line"_s), line);
    QCOMPARE(labelText(&window, u"figures"_s), figures);
}

void TestStation::stripStaysOnScreen_data()
{
    QTest::addColumn<int>("clicks"); // from the top right, round the corners
    QTest::newRow("top right") << 0;
    QTest::newRow("bottom right") << 1;
    QTest::newRow("bottom left") << 2;
    QTest::newRow("top left") << 3;
}

void TestStation::stripStaysOnScreen()
{
    QFETCH(int, clicks);
    // The screen of a common shop PC (the test's main gives the offscreen platform one).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(screen.size(), QSize(1366, 768));
    UsageStrip strip;
    strip.setFigures(u"com-07"_s, u"ใช้ไป 12 นาที"_s, QString(), u"20.00 บาท"_s, QString());
    strip.placeInCorner();
    strip.show();
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(&strip, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QRect before = strip.geometry();
    QVERIFY(screen.contains(before));

    // The link goes: more lines and a longer charge; the strip grows away from its corner's edges.
    strip.setFigures(u"com-07"_s, u"ใช้ไป 1 ชม. 12 นาที"_s, u"เหลือ 48 นาที"_s,
                     u"1,020.00 บาท (ยอด ณ 23.59 น.)"_s,
                     u"ไม่ได้เชื่อมต่อกับเคาน์เตอร์\nเล่นต่อได้อีก 10 นาที แล้วหน้าจอจะล็อก"_s);
    QCoreApplication::processEvents();
    QTest::qWait(0);
    const QRect after = strip.geometry();
    QVERIFY2(
        screen.contains(after),
        qPrintable(u"%1,%2 %3x%4"_s.arg(after.x()).arg(after.y()).arg(after.width()).arg(after.height())));
    QVERIFY(after.height() > before.height());
    const bool right = clicks <= 1;
    const bool bottom = clicks == 1 || clicks == 2;
    QCOMPARE(right ? after.right() : after.left(), right ? before.right() : before.left());
    QCOMPARE(bottom ? after.bottom() : after.top(), bottom ? before.bottom() : before.top());
}

void TestStation::bookedEndOnItsOwn_data()
{
    QTest::addColumn<int>("atEnd");
    QTest::addColumn<bool>("lockedAfter");
    QTest::newRow("the shop locks") << int(AtEnd::Lock) << true;
    QTest::newRow("the shop warns") << int(AtEnd::Warn) << false;
}

void TestStation::bookedEndOnItsOwn()
{
    QFETCH(int, atEnd);
    QFETCH(bool, lockedAfter);
    const auto client = linkedClient();
    // Two seconds of the booked hour left.
    m_rig.send(StationRig::inUse(60, 60 * 60 - 2, AtEnd(atEnd)));
    QTRY_VERIFY_WITH_TIMEOUT(!client->locked(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(client->minutesLeft(), 0, 10000);
    QTRY_COMPARE(client->locked(), lockedAfter);
    QTest::qWait(700);
    QCOMPARE(client->locked(), lockedAfter);
    if (!lockedAfter)
        QCOMPARE(client->warning(), u"หมดเวลาที่จองไว้แล้ว กรุณาติดต่อเคาน์เตอร์"_s);
}

void TestStation::noticesBeforeTheEnd_data()
{
    QTest::addColumn<int>("secondsLeft");
    QTest::addColumn<int>("atEnd");
    QTest::addColumn<QList<int>>("notices");
    QTest::addColumn<QString>("lastShown"); // the notice on the screen after the last one
    const int lock = int(AtEnd::Lock);
    QTest::newRow("ten minutes") << 600 << lock << QList<int>{} << QString();
    QTest::newRow("just under five") << 299 << lock << QList<int>{5} << u"เหลือเวลาอีก 5 นาที"_s;
    QTest::newRow("three") << 180 << lock << QList<int>{3} << u"เหลือเวลาอีก 3 นาที"_s;
    // The last minute's notice says what comes at its end.
    QTest::newRow("just over one, then one")
        << 61 << lock << QList<int>{2, 1} << u"เหลือเวลาอีก 1 นาที\nเมื่อหมดเวลา หน้าจอจะล็อก"_s;
    QTest::newRow("one, the shop only warns")
        << 59 << int(AtEnd::Warn) << QList<int>{1} << u"เหลือเวลาอีก 1 นาที"_s;
    QTest::newRow("none booked") << 0 << lock << QList<int>{} << QString();
}

void TestStation::noticesBeforeTheEnd()
{
    QFETCH(int, secondsLeft);
    QFETCH(int, atEnd);
    QFETCH(QList<int>, notices);
    QFETCH(QString, lastShown);
    const auto client = linkedClient();
    RecordingLock lock;
    StationDisplay display(*client, lock);
    QSignalSpy given(client.get(), &StationClient::minutesLeftNotice);
    m_rig.send(secondsLeft ? StationRig::inUse(60, 3600 - secondsLeft, AtEnd(atEnd))
                           : StationRig::inUse(0, 3600));
    QTRY_VERIFY_WITH_TIMEOUT(!client->locked(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(given.size(), notices.size(), 10000);
    // Nothing more, and nothing twice.
    QTest::qWait(1500);
    QList<int> minutes;
    for (const auto& arguments : std::as_const(given))
        minutes.append(arguments.at(0).toInt());
    QCOMPARE(minutes, notices);
    const StationNotice* notice = shownWindow<StationNotice>();
    QCOMPARE(notice ? labelText(notice, u"text"_s) : QString(), lastShown);
}

void TestStation::lostLink_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("graceMsecs");
    QTest::addColumn<bool>("runsOn");
    // A stopped service closes the connection; a mute one keeps it open and says nothing.
    QTest::addColumn<bool>("mute");
    // Back with the station free: paid at the counter while the link was down.
    QTest::addColumn<bool>("paidMeanwhile");
    // The lock's line once the rental has run out without the link.
    QTest::addColumn<QString>("lockLine");
    const QString free = u"ติดต่อเคาน์เตอร์เพื่อเริ่มใช้งาน"_s;
    const QString offline = u"หมดเวลาแล้ว เครื่องนี้ขาดการเชื่อมต่อกับเคาน์เตอร์ กรุณาชำระเงินที่เคาน์เตอร์"_s;
    const QString booked = u"หมดเวลาที่จองไว้แล้ว กรุณาชำระเงินที่เคาน์เตอร์"_s;
    for (const bool mute : {false, true}) {
        const char* how = mute ? "mute service" : "stopped service";
        QTest::addRow("%s, free", how) << u"free"_s << 60000 << false << mute << false << free;
        QTest::addRow("%s, open rental: the grace period", how)
            << u"open"_s << 2000 << true << mute << false << offline;
        // The booked end comes long before the grace period would end.
        QTest::addRow("%s, booked rental: to its end", how)
            << u"end soon"_s << 600000 << true << mute << false << booked;
        QTest::addRow("%s, open rental paid meanwhile", how)
            << u"open"_s << 2000 << true << mute << true << offline;
    }
}

void TestStation::lostLink()
{
    QFETCH(QString, state);
    QFETCH(int, graceMsecs);
    QFETCH(bool, runsOn);
    QFETCH(bool, mute);
    QFETCH(bool, paidMeanwhile);
    QFETCH(QString, lockLine);
    const auto client = linkedClient();
    RecordingLock lock;
    StationDisplay display(*client, lock);
    client->setGraceForTesting(std::chrono::milliseconds(graceMsecs));
    if (mute)
        client->setSilenceLimitForTesting(std::chrono::milliseconds(1000));
    const StationState sent = state == u"end soon"_s ? StationRig::inUse(60, 60 * 60 - 4) : namedState(state);
    m_rig.send(sent);
    QTRY_VERIFY_WITH_TIMEOUT(client->linked(), 10000);
    QTRY_COMPARE(client->locked(), !runsOn);

    if (mute)
        m_rig.setMute(true);
    else
        m_rig.stopService();
    QTRY_VERIFY_WITH_TIMEOUT(!client->linked(), 10000);
    // The customer reads how long the station runs on, and that the charge is the last one heard.
    const QString charge = u"20.00 บาท (ยอด ณ %1 น.)"_s.arg(TimeOfDayText(sent.now));
    if (runsOn) {
        QVERIFY(!lock.held());
        const UsageStrip* strip = shownWindow<UsageStrip>();
        QVERIFY(strip);
        QCOMPARE(labelText(strip, u"warning"_s), u"ไม่ได้เชื่อมต่อกับเคาน์เตอร์\nเล่นต่อได้อีก 1 นาที แล้วหน้าจอจะล็อก"_s);
        QCOMPARE(labelText(strip, u"charge"_s), charge);
    }
    QTRY_VERIFY_WITH_TIMEOUT(lock.held(), 15000);
    QVERIFY(!shownWindow<UsageStrip>());
    QCOMPARE(lock.shown.line, lockLine);
    if (runsOn)
        QVERIFY2(lock.shown.figures.endsWith(u" · ค่าเช่า "_s + charge), qPrintable(lock.shown.figures));
    else
        QCOMPARE(lock.shown.figures, QString());
    // It left the silent connection and linked again on its own; the silence keeps it unlinked.
    if (mute) {
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.hellos() >= 2, 20000);
        QVERIFY(!client->linked());
        QVERIFY(client->locked());
    }

    // Back: the service's state as soon as it is there, and nothing of the one from before.
    QSignalSpy lockedChanged(client.get(), &StationClient::lockedChanged);
    m_rig.send(paidMeanwhile ? StationRig::freeState() : StationRig::inUse(0, 60));
    if (mute)
        m_rig.setMute(false);
    else
        QVERIFY(m_rig.startService());
    if (paidMeanwhile) {
        QTRY_VERIFY_WITH_TIMEOUT(client->linked(), 20000);
        QTest::qWait(600);
        QVERIFY(lock.held());
        QCOMPARE(lockedChanged.size(), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!lock.held(), 20000);
    const UsageStrip* strip = shownWindow<UsageStrip>();
    QVERIFY(strip);
    QCOMPARE(labelText(strip, u"warning"_s), QString());
}

void TestStation::notEnrolled_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("authority");
    QTest::newRow("another station's key") << u"com08"_s << u"com07"_s << u"shop"_s;
    QTest::newRow("signed by another authority") << u"foreign07"_s << u"foreign07"_s << u"shop"_s;
    QTest::newRow("another shop's authority") << u"com07"_s << u"com07"_s << u"other"_s;
    QTest::newRow("no bundle") << QString() << QString() << QString();
}

void TestStation::notEnrolled()
{
    QFETCH(QString, key);
    QFETCH(QString, certificate);
    QFETCH(QString, authority);
    const QString folder = key.isEmpty() ? u"/nonexistent"_s : m_rig.bundle(key, certificate, authority);
    StationClient client(StationBundle::load(folder));
    client.start();
    m_rig.send(StationRig::inUse(60, 60));
    QTest::qWait(1500);
    QVERIFY(client.locked());
    QVERIFY(!client.enrolled());
    QCOMPARE(client.lockLine(), u"เครื่องนี้ยังไม่ได้ลงทะเบียนกับร้าน"_s);
    QCOMPARE(m_rig.hellos(), 0);
}

void TestStation::waitsBetweenTries()
{
    // From half a second, twice as long each time, and never more than two seconds: a counter
    // back after any outage has its stations again within moments.
    QList<qint64> waits;
    for (auto wait = StationLink::FirstWait; waits.size() < 9; wait = StationLink::waitAfter(wait))
        waits.append(wait.count());
    QCOMPARE(waits, (QList<qint64>{500, 1000, 2000, 2000, 2000, 2000, 2000, 2000, 2000}));
}

void TestStation::reconnectBacksOff()
{
    // The real link to a service that is not there, on a shorter scale: 50 ms doubling to 400 ms.
    StationLink link(*StationBundle::load(m_rig.goodBundle()), u"test"_s);
    link.setWaitsForTesting(std::chrono::milliseconds(50), std::chrono::milliseconds(400));
    QList<int> waits;
    QList<qint64> when;
    QElapsedTimer clock;
    clock.start();
    connect(&link, &StationLink::retrying, this, [&](int msecs) {
        waits.append(msecs);
        when.append(clock.elapsed());
    });
    m_rig.stopService();
    link.start();
    QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= 7, 30000);
    QCOMPARE(waits.mid(0, 7), (QList<int>{50, 100, 200, 400, 400, 400, 400}));
    // Each try came no sooner than its wait (a coarse timer may fire a little early).
    for (qsizetype i = 1; i < when.size(); ++i)
        QVERIFY2(when[i] - when[i - 1] >= waits[i - 1] * 9 / 10,
                 qPrintable(u"try %1 came %2 ms after the one before"_s.arg(i).arg(when[i] - when[i - 1])));

    // A link that worked starts the waits again from the shortest.
    m_rig.send(StationRig::freeState());
    QVERIFY(m_rig.startService());
    QTRY_VERIFY_WITH_TIMEOUT(link.linked(), 20000);
    waits.clear();
    m_rig.stopService();
    QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= 2, 20000);
    QCOMPARE(waits.mid(0, 2), (QList<int>{50, 100}));
}

std::unique_ptr<QProcess> TestStation::startProgram(const QString& bundle, const QStringList& environment)
{
    if (m_display.isEmpty())
        m_display = m_rig.startX();
    return StationRig::startProgram(Program, m_display, bundle, environment);
}

void TestStation::type(XProbe& probe)
{
    const QList<QStringList> commands{{u"windowfocus"_s, probe.window()},
                                      {u"type"_s, u"--delay"_s, u"20"_s, u"abc"_s},
                                      {u"key"_s, u"alt+F4"_s, u"alt+Tab"_s, u"super"_s, u"ctrl+w"_s},
                                      {u"mousemove"_s, u"60"_s, u"340"_s, u"click"_s, u"1"_s}};
    for (const QStringList& arguments : commands) {
        QProcess xdotool;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(u"DISPLAY"_s, m_display);
        xdotool.setProcessEnvironment(variables);
        xdotool.setProcessChannelMode(QProcess::ForwardedChannels);
        xdotool.start(u"xdotool"_s, arguments);
        QVERIFY(xdotool.waitForFinished(10000));
        QCOMPARE(xdotool.exitCode(), 0);
    }
}

void TestStation::lockTakesEveryKeyAndClick()
{
    const auto program = startProgram(m_rig.goodBundle());
    QVERIFY(!m_display.isEmpty());
    XProbe probe(m_display);
    QVERIFY(probe.ok());

    // Locked from the start: the service hears so once the grab is held, and nothing gets through.
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 20000);
    QVERIFY(!probe.canGrabKeyboard());
    probe.arrived();
    type(probe);
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(500);
    QCOMPARE(probe.arrived(), 0);
    QCOMPARE(program->state(), QProcess::Running);
    QVERIFY(!probe.canGrabKeyboard());

    // Four and a half minutes left: the strip and a notice come up, and neither takes the focus.
    QVERIFY(probe.focused());
    m_rig.send(StationRig::inUse(60, 60 * 60 - 270));
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(false), 1000);
    QVERIFY(probe.canGrabKeyboard());
    QTest::qWait(500);
    QVERIFY(probe.focused());
    // The same keys and click reach the window now: the probe sees what it should.
    type(probe);
    if (QTest::currentTestFailed())
        return;
    int arrived = 0;
    QTRY_VERIFY_WITH_TIMEOUT((arrived += probe.arrived()) >= 4, 5000);

    m_rig.send(namedState(u"free"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 1000);
    QVERIFY(!probe.canGrabKeyboard());
    type(probe);
    if (QTest::currentTestFailed())
        return;
    QTest::qWait(500);
    QCOMPARE(probe.arrived(), 0);

    program->kill();
    program->waitForFinished();
}

void TestStation::killedProgramComesBackLocked()
{
    const QString bundle = m_rig.goodBundle();
    auto program = startProgram(bundle);
    m_rig.send(namedState(u"in use"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(false), 20000);
    XProbe probe(m_display);
    QVERIFY(probe.canGrabKeyboard());

    program->kill();
    program->waitForFinished();
    m_rig.forgetLocked();
    // The service holds the state back a while: the new program is locked until it hears it.
    m_rig.setWithheld(true);
    program = startProgram(bundle);
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 20000);
    QVERIFY(!probe.canGrabKeyboard());
    m_rig.send(namedState(u"in use"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(false), 2000);
    QVERIFY(probe.canGrabKeyboard());

    program->kill();
    program->waitForFinished();
}

void TestStation::lockWaitsOutAnotherGrab()
{
    // Another client holds the keyboard as the program starts (a menu left open, say): the program
    // says it is not locked until it has the keyboard itself, and takes it once it is let go.
    if (m_display.isEmpty())
        m_display = m_rig.startX();
    // Just after the last client of a test has gone the server may refuse a connection a moment.
    std::unique_ptr<XProbe> connected;
    QTRY_VERIFY((connected = std::make_unique<XProbe>(m_display))->ok());
    XProbe& probe = *connected;
    QTRY_VERIFY(probe.grabKeyboard());
    const auto program = startProgram(m_rig.goodBundle());
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(false), 20000);
    QTest::qWait(500);
    QCOMPARE(m_rig.locked(), std::optional(false));

    probe.ungrabKeyboard();
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 10000);
    QVERIFY(!probe.canGrabKeyboard());
    program->kill();
    program->waitForFinished();
}

void TestStation::coverComesBack()
{
    // Another program unmaps the lock's window: the grab still takes every key, and the cover is
    // back over the screen within moments.
    const auto program = startProgram(m_rig.goodBundle());
    QVERIFY(!m_display.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 20000);
    std::unique_ptr<XProbe> connected;
    QTRY_VERIFY((connected = std::make_unique<XProbe>(m_display))->ok());
    XProbe& probe = *connected;
    // The lock's plain cover and its texts above it, each unmapped in turn.
    QTRY_COMPARE_WITH_TIMEOUT(probe.covers().size(), 2, 10000);
    const QList<xcb_window_t> covers = probe.covers();
    for (const xcb_window_t cover : covers) {
        probe.unmap(cover);
        QTRY_COMPARE_WITH_TIMEOUT(probe.covers(), covers, 10000);
        QVERIFY(!probe.canGrabKeyboard());
    }
    program->kill();
    program->waitForFinished();
}

void TestStation::pcClockCountsForNothing()
{
    // The PC's clock five hours ahead and another time zone; five seconds of the booked time left
    // by the service's clock.
    // (A sanitized build's runtime would refuse to come after the preloaded library.)
    const auto program = startProgram(
        m_rig.goodBundle(),
        {u"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"_s, u"FAKETIME=+5h"_s,
         u"TZ=Asia/Tokyo"_s,
         u"ASAN_OPTIONS=%1:verify_asan_link_order=0"_s.arg(qEnvironmentVariable("ASAN_OPTIONS"))});
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 20000);
    m_rig.send(StationRig::inUse(60, 60 * 60 - 5));
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(false), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 15000);
    program->kill();
    program->waitForFinished();
}

void TestStation::pcClockYearsOff_data()
{
    QTest::addColumn<QString>("offset"); // FAKETIME's, for this PC's clock; empty: right
    QTest::addColumn<QString>("pinned"); // the certificate the bundle pins; empty: none
    QTest::addColumn<bool>("links");
    // A flat clock battery: the PC wakes up years behind.
    QTest::newRow("3 years behind, pinned") << u"-3y"_s << u"service"_s << true;
    QTest::newRow("3 years ahead, pinned") << u"+3y"_s << u"service"_s << true;
    // Without the pin the dates are read by this PC's clock, as before.
    QTest::newRow("3 years behind, no pin") << u"-3y"_s << QString() << false;
    // A certificate of the same authority for the same address is not the service's.
    QTest::newRow("right clock, another certificate pinned") << QString() << u"impostor"_s << false;
}

void TestStation::pcClockYearsOff()
{
    QFETCH(QString, offset);
    QFETCH(QString, pinned);
    QFETCH(bool, links);
    QStringList environment;
    if (!offset.isEmpty())
        environment << u"LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"_s
                    << u"FAKETIME="_s + offset
                    << u"ASAN_OPTIONS=%1:verify_asan_link_order=0"_s.arg(
                           qEnvironmentVariable("ASAN_OPTIONS"));
    const QString bundle = pinned.isEmpty()
                               ? m_rig.goodBundle()
                               : m_rig.bundle(u"com07"_s, u"com07"_s, u"shop"_s, m_rig.servicePin(pinned));
    const auto program = startProgram(bundle, environment);
    XProbe probe(m_display);
    if (!links) {
        QTRY_VERIFY_WITH_TIMEOUT(!probe.canGrabKeyboard(), 20000);
        m_rig.send(namedState(u"in use"_s));
        QTest::qWait(3000);
        QCOMPARE(m_rig.hellos(), 0);
        QVERIFY(!probe.canGrabKeyboard());
    } else {
        // Linked, and the booked end comes by the service's clock: five seconds of it left.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 20000);
        m_rig.send(StationRig::inUse(60, 60 * 60 - 5));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(false), 20000);
        QVERIFY(probe.canGrabKeyboard());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 15000);
        QVERIFY(!probe.canGrabKeyboard());
    }
    program->terminate();
    program->waitForFinished();
}

void TestStation::badBundleHoldsTheLock()
{
    const auto program = startProgram(m_rig.bundle(u"com08"_s, u"com07"_s, u"shop"_s));
    XProbe probe(m_display);
    QTRY_VERIFY_WITH_TIMEOUT(!probe.canGrabKeyboard(), 20000);
    m_rig.send(namedState(u"in use"_s));
    QTest::qWait(1500);
    QVERIFY(!probe.canGrabKeyboard());
    QCOMPARE(m_rig.hellos(), 0);
    program->kill();
    program->waitForFinished();
}

int main(int argc, char** argv)
{
    // The offscreen platform's screen as large as a common shop PC's, for the strip's geometry.
    QTemporaryFile screens(QDir::tempPath() + u"/brimvale-screens-XXXXXX.json"_s);
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "shop", "x": 0, "y": 0, "width": 1366, "height": 768,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    QApplication application(argc, argv);
    TestStation test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_station.moc"
