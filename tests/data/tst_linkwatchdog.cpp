#include "store/linkwatchdog.h"

#include <QTest>

#include <sys/socket.h>
#include <unistd.h>

// Statements running at once on connections of several threads are each watched for their own
// time: a watch armed later never takes away an earlier one.
class TestLinkWatchdog : public QObject
{
    Q_OBJECT
private slots:
    void cutsOnlyTheSilentOne_data();
    void cutsOnlyTheSilentOne();
};

namespace {

// Two ends of a local stream, closed with it.
struct Link {
    int ends[2] = {-1, -1};
    Link() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends); }
    ~Link()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    // Whether our end was shut down: the other end then reads the end of the stream.
    bool cut() const
    {
        char byte = 0;
        return ::recv(ends[1], &byte, 1, MSG_DONTWAIT) == 0;
    }
};

} // namespace

void TestLinkWatchdog::cutsOnlyTheSilentOne_data()
{
    QTest::addColumn<bool>("silentFirst");
    QTest::newRow("silent one armed first") << true;
    QTest::newRow("silent one armed second") << false;
}

void TestLinkWatchdog::cutsOnlyTheSilentOne()
{
    QFETCH(bool, silentFirst);
    Link silent;
    Link answering;
    QVERIFY(silent.ends[0] >= 0 && answering.ends[0] >= 0);
    LinkWatchdog watchdog;
    const auto shortLimit = std::chrono::milliseconds(100);
    const auto longLimit = std::chrono::minutes(10);
    std::uint64_t silentWatch = 0;
    std::uint64_t answeringWatch = 0;
    if (silentFirst) {
        silentWatch = watchdog.arm(silent.ends[0], shortLimit);
        answeringWatch = watchdog.arm(answering.ends[0], longLimit);
    } else {
        answeringWatch = watchdog.arm(answering.ends[0], longLimit);
        silentWatch = watchdog.arm(silent.ends[0], shortLimit);
    }
    QTRY_VERIFY_WITH_TIMEOUT(silent.cut(), 10000);
    QCOMPARE(watchdog.cuts(), 1);
    QVERIFY(!answering.cut());
    // The answering statement ends in time; the cut one's end changes nothing.
    watchdog.disarm(answeringWatch);
    watchdog.disarm(silentWatch);
    QTest::qWait(200);
    QCOMPARE(watchdog.cuts(), 1);
    QVERIFY(!answering.cut());
}

QTEST_GUILESS_MAIN(TestLinkWatchdog)
#include "tst_linkwatchdog.moc"
