// The station's lock run as the shop runs it: under an account of its own, with its bundle in a
// folder of that account, on a display that lets that account in as the display manager's hook does;
// and the customer at the keyboard as another account, trying to end, stop or trace the lock, to
// read or replace its bundle, and to end its connections to the display.
#include "stationrig.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Program = QStringLiteral(BRIMVALE_STATION_PROGRAM);
const QString StationAccount = u"brimvale-station"_s;
const QString CustomerAccount = u"brimvale-customer"_s;

struct Ran {
    int status = -1;
    QString said; // standard error and output
};

Ran run(const QString& program, const QStringList& arguments, const QString& display = {})
{
    QProcess process;
    if (!display.isEmpty()) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert(u"DISPLAY"_s, display);
        process.setProcessEnvironment(variables);
    }
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

Ran asCustomer(const QStringList& command, const QString& display = {})
{
    return run(u"runuser"_s, QStringList{u"-u"_s, CustomerAccount, u"--"_s} + command, display);
}

bool ensureAccount(const QString& name)
{
    if (::getpwnam(name.toLocal8Bit().constData()))
        return true;
    return run(u"useradd"_s, {u"--system"_s, u"--no-create-home"_s, u"--home-dir"_s, u"/nonexistent"_s,
                              u"--shell"_s, u"/usr/sbin/nologin"_s, name})
               .status == 0;
}

uid_t uidOf(const QString& name)
{
    const passwd* entry = ::getpwnam(name.toLocal8Bit().constData());
    return entry ? entry->pw_uid : uid_t(-1);
}

uid_t ownerOf(qint64 pid)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(u"/proc/%1"_s.arg(pid)).constData(), &status) == 0 ? status.st_uid
                                                                                       : uid_t(-1);
}

// A process that `parent` started; 0 when there is none.
qint64 childOf(qint64 parent)
{
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile stat(u"/proc/%1/stat"_s.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            return pid.toLongLong();
    }
    return 0;
}

// The process of `account` that `launcher` started (runuser may start it as a child of its own).
qint64 processOf(qint64 launcher, uid_t account)
{
    if (ownerOf(launcher) == account)
        return launcher;
    const qint64 child = childOf(launcher);
    return child && ownerOf(child) == account ? child : 0;
}

// Another client of the test's X server, as root: what covers the screen and whether it could take
// the keyboard; and what the display manager's hook does for the lock's account.
class XScreen
{
public:
    explicit XScreen(const QString& display)
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~XScreen() { xcb_disconnect(m_connection); }
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool ok() const { return m_screen != nullptr && !xcb_connection_has_error(m_connection); }

    // xhost +SI:localuser:NAME
    bool letIn(const QString& account)
    {
        const QByteArray address = "localuser" + QByteArray(1, '\0') + account.toLocal8Bit();
        const xcb_void_cookie_t cookie = xcb_change_hosts_checked(
            m_connection, XCB_HOST_MODE_INSERT, XCB_FAMILY_SERVER_INTERPRETED, uint16_t(address.size()),
            reinterpret_cast<const uint8_t*>(address.constData()));
        xcb_generic_error_t* error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return error == nullptr;
    }

    bool keyboardFree()
    {
        const auto cookie = xcb_grab_keyboard(m_connection, 0, m_screen->root, XCB_CURRENT_TIME,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(m_connection, cookie, nullptr);
        const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        return free;
    }

    // The shown windows over the whole screen, from the bottom up.
    QList<xcb_window_t> covers()
    {
        QList<xcb_window_t> found;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_screen->root), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr);
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr);
            if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                geometry->width == m_screen->width_in_pixels &&
                geometry->height == m_screen->height_in_pixels)
                found.append(children[i]);
            std::free(attributes);
            std::free(geometry);
        }
        std::free(tree);
        return found;
    }

private:
    xcb_connection_t* m_connection;
    const xcb_screen_t* m_screen = nullptr;
};

} // namespace

class TestStationAccounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void customerCantEndTheLock_data();
    void customerCantEndTheLock();

private:
    StationRig m_rig;
    QString m_display;
    std::unique_ptr<QTemporaryDir> m_folders;
    QString m_bundle;         // the lock's, in a folder of its account
    QString m_customerBundle; // one the customer made: their own authority, pinned
    std::unique_ptr<QProcess> m_launcher;
    qint64 m_pid = 0;
};

void TestStationAccounts::initTestCase()
{
    if (::getuid() != 0)
        QSKIP("needs root to make the lock's account and the customer's and to run programs as them");
    if (!ensureAccount(StationAccount) || !ensureAccount(CustomerAccount))
        QSKIP("can't make the accounts brimvale-station and brimvale-customer (useradd --system)");
    QVERIFY(m_rig.makeKeys());
    QVERIFY(m_rig.startService());

    // The accounts reach the folders through one anyone may enter; the bundle's own is the lock's.
    m_folders = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folders->isValid());
    QVERIFY(QFile::setPermissions(m_folders->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                         QFileDevice::ExeOther | QFileDevice::ReadOther));
    m_bundle = QDir(m_folders->path()).filePath(u"brimvale-station"_s);
    const QString made = m_rig.pinnedBundle();
    QCOMPARE(run(u"cp"_s, {u"-r"_s, made, m_bundle}).status, 0);
    QCOMPARE(run(u"chown"_s, {u"-R"_s, StationAccount + u":"_s, m_bundle}).status, 0);
    QCOMPARE(run(u"chmod"_s, {u"-R"_s, u"go-rwx"_s, m_bundle}).status, 0);
    // The customer's own: an authority of theirs, a station certificate of it and a pin for a
    // service of theirs, in a folder of theirs anyone may read.
    m_customerBundle = QDir(m_folders->path()).filePath(u"customer"_s);
    const QString theirs =
        m_rig.bundle(u"foreign07"_s, u"foreign07"_s, u"other"_s, m_rig.servicePin(u"impostor"_s));
    QCOMPARE(run(u"cp"_s, {u"-r"_s, theirs, m_customerBundle}).status, 0);
    QCOMPARE(run(u"chown"_s, {u"-R"_s, CustomerAccount + u":"_s, m_customerBundle}).status, 0);
    QCOMPARE(run(u"chmod"_s, {u"-R"_s, u"a+rX"_s, m_customerBundle}).status, 0);

    m_display = m_rig.startX();
    QVERIFY(!m_display.isEmpty());
    XScreen display(m_display);
    QTRY_VERIFY(display.ok());
    // What the display manager's hook does for the lock; the customer is let in as a session would be.
    QVERIFY(display.letIn(StationAccount));
    QVERIFY(display.letIn(CustomerAccount));
}

void TestStationAccounts::cleanup()
{
    if (m_pid > 0) {
        ::kill(pid_t(m_pid), SIGTERM);
        for (int i = 0; i < 100 && ::kill(pid_t(m_pid), 0) == 0; ++i)
            QTest::qWait(50);
        ::kill(pid_t(m_pid), SIGKILL);
    }
    m_pid = 0;
    if (m_launcher) {
        m_launcher->waitForFinished(5000);
        m_launcher.reset();
    }
    QTRY_COMPARE(m_rig.linkedStations(), 0);
    m_rig.reset();
}

void TestStationAccounts::customerCantEndTheLock_data()
{
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<QString>("refusal"); // what the system says; empty for the display's attempts
    QTest::newRow("kill -TERM the lock") << u"kill -TERM"_s << u"Operation not permitted"_s;
    QTest::newRow("kill -KILL the lock") << u"kill -KILL"_s << u"Operation not permitted"_s;
    QTest::newRow("kill -STOP the lock") << u"kill -STOP"_s << u"Operation not permitted"_s;
    QTest::newRow("trace the lock") << u"strace"_s << u"Operation not permitted"_s;
    QTest::newRow("read the station's key") << u"read key"_s << u"Permission denied"_s;
    QTest::newRow("list the bundle") << u"list bundle"_s << u"Permission denied"_s;
    QTest::newRow("put their own bundle in its place") << u"replace bundle"_s << u"Permission denied"_s;
    // X11 lets any client end another's connection: the lock is back at once.
    QTest::newRow("xkill the lock's texts") << u"xkill top"_s << QString();
    QTest::newRow("xkill the lock's cover") << u"xkill bottom"_s << QString();
}

void TestStationAccounts::customerCantEndTheLock()
{
    QFETCH(QString, attempt);
    QFETCH(QString, refusal);

    m_launcher = std::make_unique<QProcess>();
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(u"DISPLAY"_s, m_display);
    variables.remove(u"XAUTHORITY"_s);
    variables.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    m_launcher->setProcessEnvironment(variables);
    m_launcher->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher->start(u"runuser"_s, {u"-u"_s, StationAccount, u"--"_s, Program, u"--bundle"_s, m_bundle});
    QVERIFY(m_launcher->waitForStarted());
    QTRY_VERIFY((m_pid = processOf(m_launcher->processId(), uidOf(StationAccount))) > 0);

    // Locked and linked: the service hears that the lock holds.
    XScreen display(m_display);
    QVERIFY(display.ok());
    QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 20000);
    QVERIFY(!display.keyboardFree());
    const QString pid = QString::number(m_pid);

    if (attempt.startsWith(u"kill"_s)) {
        const Ran ran = asCustomer({u"kill"_s, attempt.section(u' ', 1), pid});
        QVERIFY(ran.status != 0);
        QVERIFY2(ran.said.contains(refusal), qPrintable(ran.said));
    } else if (attempt == u"strace"_s) {
        const Ran ran = asCustomer({u"strace"_s, u"-p"_s, pid});
        QVERIFY(ran.status != 0);
        QVERIFY2(ran.said.contains(refusal), qPrintable(ran.said));
    } else if (attempt == u"read key"_s) {
        const Ran ran = asCustomer({u"cat"_s, QDir(m_bundle).filePath(u"station.key"_s)});
        QVERIFY(ran.status != 0);
        QVERIFY2(ran.said.contains(refusal), qPrintable(ran.said));
    } else if (attempt == u"list bundle"_s) {
        const Ran ran = asCustomer({u"ls"_s, m_bundle});
        QVERIFY(ran.status != 0);
        QVERIFY2(ran.said.contains(refusal), qPrintable(ran.said));
    } else if (attempt == u"replace bundle"_s) {
        const Ran ran = asCustomer({u"cp"_s, QDir(m_customerBundle).filePath(u"service.json"_s),
                                    QDir(m_bundle).filePath(u"service.json"_s)});
        QVERIFY(ran.status != 0);
        QVERIFY2(ran.said.contains(refusal), qPrintable(ran.said));
        const Ran moved = asCustomer({u"mv"_s, m_bundle, m_bundle + u".gone"_s});
        QVERIFY(moved.status != 0);
        QVERIFY(QFileInfo::exists(m_bundle));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!display.covers().isEmpty(), 20000);
        const QList<xcb_window_t> before = display.covers();
        const bool top = attempt.endsWith(u"top"_s);
        const xcb_window_t target = top ? before.last() : before.first();
        const qint64 windows = childOf(m_pid);
        QVERIFY(windows > 0);
        m_rig.forgetLocked();
        const Ran ran = asCustomer({u"xkill"_s, u"-id"_s, QString::number(target)}, m_display);
        QVERIFY2(ran.status == 0, qPrintable(ran.said));
        // Held again within a second of losing the connection, by the lock itself: another client
        // can't take the keyboard. The texts' process ends with its connection and is started
        // again; the cover's connection is made again, and the service hears the lock did not
        // hold a moment.
        if (top)
            QTRY_VERIFY_WITH_TIMEOUT(childOf(m_pid) != windows, 5000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(m_rig.lockedSaid().contains(false), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!display.keyboardFree(), 1000);
        // And the whole lock is back, the texts over the cover, from the same process, and the
        // service hears it holds.
        QTRY_COMPARE_WITH_TIMEOUT(display.covers().size(), before.size(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.locked(), std::optional(true), 20000);
    }

    // Whatever was tried: the same lock runs, holds and is linked.
    QCOMPARE(::kill(pid_t(m_pid), 0), 0);
    QFile status(u"/proc/%1/status"_s.arg(pid));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QVERIFY(!status.readAll().contains("(stopped)"));
    QVERIFY(!display.keyboardFree());
    QCOMPARE(m_rig.linkedStations(), 1);
}

QTEST_MAIN(TestStationAccounts)
#include "tst_stationaccounts.moc"
