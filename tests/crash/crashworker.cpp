// Runs the counter's writing commands in a random loop on a database until it is killed:
// check-ins, payments, cancellations, moves and settings saves that switch the station count
// between 10 and 12. Regular customers only ever sit on stations 01 to 10, each under a code of
// its own; every committed check-in of one is appended to the log. Stations 11 and 12 take
// stand-ins ("F...") while the count is 12; a count of 10 may drop them, as it should.
//
// Every payment is logged as it is charged, on disk before the payment starts, and its outcome
// after it: so after a kill the log tells which paid rentals must exist with which amounts, and
// which single one (the last intent, without an outcome) may or may not.
//   in CUSTID                                        a committed check-in
//   pay CUSTID COMID RENT DISCOUNT NET C|P           a payment about to be written (amounts in units)
//   paid CUSTID STMID  /  refused CUSTID             what became of it
// Several workers may run at once on one server database.
//
// With RUN "copy" it writes the copy taken before a full reset over and over instead, each under
// a name of its own.
//
// crash_worker DATABASE LOG SEED RUN   (DATABASE: a file or a server address)
#include "domain/fullreset.h"
#include "domain/rentals.h"
#include "domain/shopsettings.h"
#include "store/connection.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

QStringList stations(const QString& status, const QString& upTo)
{
    QStringList ids;
    QSqlQuery rows = OpenRecordset(
        QStringLiteral("Select ComID From Computer Where ComRecSts = ? And ComID <= ? Order By ComID"),
        {status, upTo});
    while (rows.next())
        ids << rows.value(0).toString();
    return ids;
}

QString pick(QRandomGenerator& random, const QStringList& ids)
{
    return ids.isEmpty() ? QString() : ids.at(int(random.bounded(quint32(ids.size()))));
}

// Appends one whole line; a durable one is on disk before this returns.
void writeLine(int log, const QString& text, bool durable)
{
    const QByteArray line = text.toLatin1() + '\n';
    if (::write(log, line.constData(), size_t(line.size())) != line.size() || (durable && ::fsync(log) != 0))
        std::_Exit(3);
}

void payAndLog(int log, QRandomGenerator& random, const RentalBill& bill)
{
    // Whole satang, less than the minimum charge, so the net stays above nothing.
    const Money discount = Money::fromUnits(qint64(random.bounded(300u)) * 100);
    const PaymentMethod method = random.bounded(3u) == 0 ? PaymentMethod::PromptPay : PaymentMethod::Cash;
    writeLine(log,
              QStringLiteral("pay %1 %2 %3 %4 %5 %6")
                  .arg(bill.custId, bill.comId)
                  .arg(bill.rent.units())
                  .arg(discount.units())
                  .arg((bill.rent - discount).units())
                  .arg(method == PaymentMethod::PromptPay ? QLatin1Char('P') : QLatin1Char('C')),
              true);
    const std::optional<QString> stmId = RecordPayment(CounterConnection(), bill, discount, method);
    // A kill between the commit and its outcome line leaves a payment there but unlogged; a server's
    // commit is over too soon to be hit by chance, so the outcome waits a moment.
    QThread::usleep(random.bounded(2000u));
    writeLine(log,
              stmId ? QStringLiteral("paid %1 %2").arg(bill.custId, *stmId)
                    : QStringLiteral("refused ") + bill.custId,
              true);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: crash_worker DATABASE LOG SEED RUN\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int log = ::open(argv[2], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    QRandomGenerator random(quint32(QByteArray(argv[3]).toUInt()));
    const QString run = QString::fromLocal8Bit(argv[4]);
    if (log < 0)
        return 2;
    try {
        OpenDatabase(path, QString());
        std::fputs("go\n", stdout);
        std::fflush(stdout);
        if (run == QLatin1String("copy")) {
            const QDateTime start = QDateTime::currentDateTime();
            for (int n = 0;; ++n)
                FullReset::BackupDatabase(CounterConnection(), FullReset::BackupPath(path, start.addSecs(n + 1)));
        }
        for (int n = 0;; ++n) {
            const QDateTime now = QDateTime::currentDateTime();
            const int count = SelectValue(QStringLiteral("Select CafeComNum From CafeSetup")).toInt();
            const quint32 action = random.bounded(100u);
            if (action < 35) {
                const QString comId = pick(random, stations(QStringLiteral("0"), QStringLiteral("10")));
                const QString custId = QStringLiteral("R%1-%2").arg(run).arg(n);
                if (!comId.isEmpty() &&
                    WriteCheckIn(CounterConnection(), comId, custId, QStringLiteral("ลูกค้า ") + custId, 0,
                                 now) == RentalResult::Done)
                    writeLine(log, QStringLiteral("in ") + custId, false);
            } else if (action < 42) {
                QStringList above = stations(QStringLiteral("0"), QStringLiteral("12"));
                above.removeIf([](const QString& id) { return id <= QLatin1String("10"); });
                const QString comId = pick(random, above);
                if (count == 12 && !comId.isEmpty())
                    WriteCheckIn(CounterConnection(), comId, QStringLiteral("F%1-%2").arg(run).arg(n),
                                 QStringLiteral("stand-in"), 0, now);
            } else if (action < 65) {
                const QString comId = pick(random, stations(QStringLiteral("1"), QStringLiteral("12")));
                if (!comId.isEmpty()) {
                    if (const auto bill = PrepareCheckOut(CounterConnection(), comId, now))
                        payAndLog(log, random, *bill);
                }
            } else if (action < 75) {
                const QString comId = pick(random, stations(QStringLiteral("1"), QStringLiteral("12")));
                if (!comId.isEmpty())
                    CancelRental(CounterConnection(), comId, now);
            } else if (action < 90) {
                const QString source = pick(random, stations(QStringLiteral("1"), QStringLiteral("10")));
                const QString target = pick(random, stations(QStringLiteral("0"), QStringLiteral("10")));
                if (!source.isEmpty() && !target.isEmpty())
                    MoveRentalRows(CounterConnection(), source, target);
            } else {
                std::optional<ShopSettings> settings = ShopSetup::LoadSettings(CounterConnection());
                if (settings) {
                    settings->stationCount = count == 10 ? 12 : 10;
                    settings->cafeName = QStringLiteral("ร้าน %1").arg(n);
                    ShopSetup::SaveSettings(CounterConnection(), *settings);
                }
            }
        }
    } catch (const DatabaseError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
