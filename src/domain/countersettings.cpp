/*
 * Reads and writes the counter settings in CounterSetup. Loading takes the first row by rowid, or
 * keeps the struct's defaults when the table is empty. Saving deletes every row and inserts one,
 * so after a save the table holds exactly one row.
 */
#include "domain/countersettings.h"

#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

CounterSettings LoadCounterSettings(Connection& db)
{
    CounterSettings settings;
    QSqlQuery row = db.openRecordset(QStringLiteral(
        "Select CtrPromptPayID, CtrReceiptMode, CtrPaperWidth From CounterSetup Order By rowid Limit 1"));
    if (!row.next())
        return settings;
    settings.promptPayId = trimmedText(row.value(0));
    const int mode = row.value(1).toInt();
    // Only 0 and 2 are kept as stored; any other value, such as 1 or 7, reads as Ask, so the cast
    // only ever sees a valid mode.
    settings.receiptMode = mode == CounterSettings::Never || mode == CounterSettings::Always
                               ? CounterSettings::ReceiptMode(mode)
                               : CounterSettings::Ask;
    // Any width but 58, including a null column read as 0, becomes 80.
    settings.paperMillimetres = row.value(2).toInt() == 58 ? 58 : 80;
    return settings;
}

void SaveCounterSettings(Connection& db, const CounterSettings& settings)
{
    Transaction transaction(db);
    db.execute(QStringLiteral("Delete From CounterSetup"));
    // The width is clamped as on load, so for example 60 is stored as 80.
    db.execute(
        QStringLiteral(
            "Insert Into CounterSetup (CtrPromptPayID, CtrReceiptMode, CtrPaperWidth) Values (?, ?, ?)"),
        {settings.promptPayId, int(settings.receiptMode), settings.paperMillimetres == 58 ? 58 : 80});
    transaction.commit();
}
