#include "support/testdatabase.h"

#include "common/formatting.h"
#include "data/database.h"
#include "data/dbvalues.h"
#include "data/schema.h"

TestDatabase::TestDatabase() : m_path(m_dir.filePath(QStringLiteral("Brimvale.db")))
{
    Schema::createDeliveredDatabase(m_path);
    OpenDatabase(m_path, QString());
}

TestDatabase::~TestDatabase()
{
    CloseDatabase();
}

void TestDatabase::setSettings(const QString& name, Money rate, Money minimum, int stationCount)
{
    ExecuteSql(QStringLiteral("Delete From CafeSetup"));
    ExecuteSql(QStringLiteral("Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt, CafeComNum,"
                              " CafeIsUse, CafeRecSts) Values (?, ?, ?, ?, ?, '0', '1')"),
               {name, name, rate.toVariant(), minimum.toVariant(), stationCount});
}

void TestDatabase::occupy(const QString& comId, const QString& custId, const QString& custName,
                          const QDateTime& checkIn, int timeLock)
{
    ExecuteSql(QStringLiteral("Update Computer Set CustID = ?, CustName = ?, ComChkIn = ?, ComRecSts = '1',"
                              " ComTimeLock = ? Where ComID = ?"),
               {custId, custName, toDbMoment(checkIn), timeLock, comId});
}

void TestDatabase::addMemberType(const QString& id, const QString& description, Money rate, Money minimum)
{
    ExecuteSql(QStringLiteral("Insert Or Replace Into MemberType (MemTypeID, MemTypeDesc, MemRentAmt, MemMinRentAmt)"
                              " Values (?, ?, ?, ?)"),
               {id, description, rate.toVariant(), minimum.toVariant()});
}

void TestDatabase::addMember(const QString& id, const QString& name, const QString& typeId, const QString& isCard)
{
    ExecuteSql(QStringLiteral("Insert Into Member (MemID, MemName, MemAddr, MemTel, MemRegDate, MemLastDate, MemIsCard,"
                              " MemTypeID) Values (?, ?, '', '', '2005-01-01', '2005-01-01 10:00:00', ?, ?)"),
               {id, name, isCard, typeId});
}

void TestDatabase::addStatement(const QString& stmId, const QString& custId, const QString& custName,
                                const QDateTime& timeIn, const QDateTime& timeOut, Money amount, Money discount)
{
    ExecuteSql(QStringLiteral("Insert Into Statement (StmID, StmDate, StmCustID, StmCustName, StmComID, StmTimeIn,"
                              " StmTimeOut, StmTimeUse, StmAmt, StmDiscAmt, StmNetAmt) Values (?, ?, ?, ?, '01', ?, ?, ?,"
                              " ?, ?, ?)"),
               {stmId, DateToCode(timeOut.date()), custId, custName, toDbMoment(timeIn), toDbMoment(timeOut),
                MinutesElapsed(timeIn, timeOut), amount.toVariant(), discount.toVariant(),
                (amount - discount).toVariant()});
}

int TestDatabase::count(const QString& table, const QString& where, const QVariantList& values) const
{
    QString sql = QStringLiteral("Select count(*) From ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" Where ") + where;
    return SelectValue(sql, values).toInt();
}
