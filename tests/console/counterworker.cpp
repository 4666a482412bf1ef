// One counter of a busy shop, for the test of several counters at once: check-ins racing the
// other counters for the same few stations, payments, cancellations and moves, until it has been
// paid PAYMENTS times. Every write it made is printed on a line of its own:
//   I custId                 a check-in
//   P stmId custId net       a payment (net in ten-thousandths of a baht)
//   C stmId custId amount    a cancellation
//
// counter_worker DATABASE SEED PAYMENTS NAME
#include "base/stations.h"
#include "domain/rentals.h"
#include "store/connection.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlDatabase>

#include <cstdio>

namespace {

constexpr quint32 StationsRacedFor = 8;

void print(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: counter_worker DATABASE SEED PAYMENTS NAME\n");
        return 2;
    }
    const QString database = QString::fromLocal8Bit(argv[1]);
    QRandomGenerator random(quint32(QByteArray(argv[2]).toUInt()));
    const int payments = QByteArray(argv[3]).toInt();
    const QString name = QString::fromLocal8Bit(argv[4]);
    try {
        OpenDatabase(database, QString());
        // Four writers on one file wait for each other's durable commits; the counter's own two
        // seconds are meant for one program.
        if (SharedConnection().driverName() == QLatin1String("QSQLITE"))
            SelectValue(QStringLiteral("PRAGMA busy_timeout = 60000"));
        int paid = 0;
        for (int n = 1; paid < payments; ++n) {
            const QDateTime now = QDateTime::currentDateTime();
            const QString comId = Stations::number(1 + int(random.bounded(StationsRacedFor)));
            const quint32 action = random.bounded(100u);
            if (action < 45) {
                const QString custId = QStringLiteral("%1-%2").arg(name).arg(n);
                if (WriteCheckIn(CounterConnection(), comId, custId, QStringLiteral("ลูกค้า ") + custId, 0,
                                 now) == RentalResult::Done)
                    print(QStringLiteral("I ") + custId);
            } else if (action < 85) {
                const std::optional<RentalBill> bill = PrepareCheckOut(CounterConnection(), comId, now);
                if (!bill)
                    continue;
                const Money discount = Money::fromBaht(random.bounded(3u));
                if (const std::optional<QString> stmId =
                        RecordPayment(CounterConnection(), *bill, discount)) {
                    print(QStringLiteral("P %1 %2 %3").arg(*stmId, bill->custId).arg((bill->rent - discount).units()));
                    ++paid;
                }
            } else if (action < 93) {
                if (const std::optional<CancelledRental> cancelled =
                        CancelRental(CounterConnection(), comId, now))
                    print(QStringLiteral("C %1 %2 %3").arg(cancelled->stmId, cancelled->bill.custId).arg(cancelled->bill.rent.units()));
            } else {
                MoveRentalRows(CounterConnection(), comId,
                               Stations::number(1 + int(random.bounded(StationsRacedFor))));
            }
        }
        CloseDatabase();
    } catch (const DatabaseError& error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name), error.what());
        return 1;
    }
    return 0;
}
