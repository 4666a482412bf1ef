/*
 * Reads, checks and saves the shop's settings row (name, address, hourly rate, minimum charge,
 * station count) and the station link settings, and turns their audit-log records back into
 * labelled lines. A save runs in one transaction. The settings row is updated, or inserted when
 * missing. When the count changes, stations above it are cleared and a change notice is queued for
 * commit. The before and after values go to the audit log as texts joined with " | ".
 * DescribeRecordedSettings parses those texts again, so the formats built by recordedSettings and
 * recordedStationSettings must stay readable for rows already logged.
 */
#include "domain/shopsettings.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "base/stations.h"
#include "domain/auditlog.h"
#include "store/changenotifier.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"

#include <cmath>

// Builds settings from the window's texts: name and address trimmed, rate and minimum from their
// leading amounts, and the station count capped by StationCountValue but not checked against the
// shop's maximum.
ShopSettings ShopSettings::fromTexts(const QString& name, const QString& address, const QString& rentRate,
                                     const QString& minRentAmt, const QString& stationCount)
{
    ShopSettings settings;
    settings.cafeName = name.trimmed();
    settings.cafeAddress = address.trimmed();
    settings.rentRate = LeadingAmount(rentRate);
    settings.minRentAmt = LeadingAmount(minRentAmt);
    settings.stationCount = ShopSetup::StationCountValue(stationCount);
    return settings;
}

namespace ShopSetup {

namespace {

// The record's settings rows: stored, so never changed.
const QString RecordSeparator = QStringLiteral(" | ");
const QString LockWord = QStringLiteral("lock");
const QString WarnWord = QStringLiteral("warn");

// Reached only when the table has no row; CafeIsUse and CafeRecSts get fixed flags.
void insertSettingsRow(Connection& db, const ShopSettings& settings)
{
    db.execute(QStringLiteral(
                   "Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt, CafeComNum,"
                   " CafeIsUse, CafeRecSts) Values (?, ?, ?, ?, ?, '0', '1')"),
               {settings.cafeName, settings.cafeAddress, settings.rentRate.toVariant(),
                settings.minRentAmt.toVariant(), settings.stationCount});
}

// The fields in settings-window order, joined by the separator; an absent settings row gives an
// empty text, which DescribeRecordedSettings reads as having no earlier values.
QString recordedSettings(const std::optional<ShopSettings>& settings)
{
    if (!settings)
        return {};
    return QStringList{settings->cafeName, settings->cafeAddress, FormatAmount(settings->rentRate, true, 2),
                       FormatAmount(settings->minRentAmt, true, 2), QString::number(settings->stationCount)}
        .join(RecordSeparator);
}

QString recordedStationSettings(const StationLinkSettings& settings)
{
    return QStringList{QString::number(settings.port), settings.address,
                       settings.atEnd == StationLinkSettings::AtEnd::Lock ? LockWord : WarnWord,
                       QString::number(settings.graceMinutes)}
        .join(RecordSeparator);
}

// The recorded values as labelled lines, in the order the settings window shows them; empty for a
// text of another shape.
QStringList recordedLines(const QString& text)
{
    const QStringList values = text.split(RecordSeparator);
    bool isPort = false;
    // A four-value text with a lock or warn word in third place is read as station link settings,
    // but only when its port fits an unsigned 16-bit number and its grace minutes are an integer;
    // otherwise the whole text counts as unreadable.
    if (values.size() == 4 && (values.at(2) == LockWord || values.at(2) == WarnWord)) {
        values.at(0).toUShort(&isPort);
        bool isGrace = false;
        values.at(3).toInt(&isGrace);
        if (!isPort || !isGrace)
            return {};
        return {QStringLiteral("พอร์ต ") + values.at(0),
                values.at(1).isEmpty() ? QStringLiteral("ที่อยู่เครื่องแม่ ชื่อของเครื่องนี้")
                                       : QStringLiteral("ที่อยู่เครื่องแม่ ") + values.at(1),
                values.at(2) == LockWord ? QStringLiteral("ล็อกเมื่อหมดเวลา") : QStringLiteral("เตือนเมื่อหมดเวลา"),
                QStringLiteral("ช่วงผ่อนผัน %1 นาที").arg(values.at(3))};
    }
    // A shop settings record has at least five values, since the name and address may themselves
    // contain the separator.
    if (values.size() < 5)
        return {};
    // The name and address are free texts: the figures are read from the end.
    const qsizetype figures = values.size() - 3;
    // For example, six values "A | B | C | 20.00 | 0.00 | 30" give figures = 3: the address is "B
    // | C" rejoined and the rate is value 3. With exactly five values and an empty address, "-" is
    // shown instead.
    return {QStringLiteral("ชื่อร้าน ") + values.at(0),
            QStringLiteral("ที่อยู่ ") + (figures > 2 || !values.at(1).isEmpty()
                                          ? values.mid(1, figures - 1).join(RecordSeparator)
                                          : QStringLiteral("-")),
            QStringLiteral("อัตราค่าเช่า %1 บาท/ชม.").arg(values.at(figures)),
            QStringLiteral("ค่าเช่าขั้นต่ำ %1 บาท").arg(values.at(figures + 1)),
            QStringLiteral("จำนวนเครื่อง %1 เครื่อง").arg(values.at(figures + 2))};
}

} // namespace

RecordedChange DescribeRecordedSettings(const QString& before, const QString& after)
{
    const QStringList was = recordedLines(before);
    const QStringList is = recordedLines(after);
    // The raw texts are returned unchanged when the after text is unreadable, or when a before
    // text gives a different line count (an unreadable before, or a station record set against a
    // shop record).
    if (is.isEmpty() || (!before.isEmpty() && was.size() != is.size()))
        return {before, after};
    // Reached only with an empty before text, so every after line is shown as new.
    if (was.isEmpty())
        return {QString(), is.join(QLatin1Char('\n'))};
    QStringList changedBefore;
    QStringList changedAfter;
    // Equal line counts mean the same record form, so lines pair by position and only the pairs
    // that differ are kept.
    for (qsizetype i = 0; i < is.size(); ++i) {
        if (was.at(i) != is.at(i)) {
            changedBefore << was.at(i);
            changedAfter << is.at(i);
        }
    }
    if (changedAfter.isEmpty())
        return {QString(), QStringLiteral("ไม่มีการเปลี่ยนแปลง")};
    return {changedBefore.join(QLatin1Char('\n')), changedAfter.join(QLatin1Char('\n'))};
}

std::optional<ShopSettings> LoadSettings(Connection& db)
{
    // The first row by rowid is the settings row; any later rows are ignored.
    QSqlQuery row = db.openRecordset(
        QStringLiteral("Select CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt, CafeComNum"
                       " From CafeSetup Order By rowid Limit 1"));
    if (row.next()) {
        ShopSettings settings;
        settings.cafeName = trimmedText(row.value(0));
        settings.cafeAddress = trimmedText(row.value(1));
        settings.rentRate = Money::fromVariant(row.value(2));
        settings.minRentAmt = Money::fromVariant(row.value(3));
        settings.stationCount = row.value(4).toInt();
        return settings;
    }
    // The select is finished before the insert runs on the same connection.
    row.finish();
    // One statement, so that a row written meanwhile is not doubled.
    db.execute(QStringLiteral(
                   "Insert Into CafeSetup (CafeName, CafeAddress, CafeRentRate, CafeMinRentAmt, CafeComNum,"
                   " CafeIsUse, CafeRecSts) Select ?, ?, 20, 0, ?, '0', '1'"
                   " Where Not Exists (Select 1 From CafeSetup)"),
               {DefaultName, DefaultName, DefaultStationCount});
    // Nothing is returned even when the default row has just been inserted; the next call reads
    // that row.
    return std::nullopt;
}

int StationCountValue(const QString& text)
{
    // Clamped before the conversion: a long run of digits must not overflow an int.
    const double value = std::trunc(LeadingNumber(text));
    // For example, "12.9" gives 12, "-4" gives 0, and a very long digit string gives 100000.
    if (value < 0)
        return 0;
    return value > 100000 ? 100000 : int(value);
}

StationCountCheck CheckStationCount(const QString& text)
{
    // The typed value is compared whole: 54.5 is above the most, though its whole part is not.
    if (LeadingNumber(text) > Stations::MaxCount)
        return {Stations::MaxCount, StationCountCheck::AboveMax};
    const int count = StationCountValue(text);
    // For example, "0.7" truncates to 0, so it is refused as BelowOne and the default count is
    // proposed.
    if (count < 1)
        return {DefaultStationCount, StationCountCheck::BelowOne};
    return {count, StationCountCheck::Accepted};
}

namespace {

bool writeSettings(Connection& db, const ShopSettings& settings)
{
    // LoadSettings itself inserts the default row when the table is empty; before is then empty,
    // and the update below overwrites that new row.
    const QString before = recordedSettings(LoadSettings(db));
    const QVariant rowId =
        db.selectValue(QStringLiteral("Select rowid From CafeSetup Order By rowid Limit 1"));
    // Starts true so that an inserted row counts as a changed station count.
    bool countChanged = true;
    if (rowId.isNull()) {
        // The row has gone since the window loaded it: the operator's settings are kept anyway.
        insertSettingsRow(db, settings);
    } else {
        const QVariant stored =
            db.selectValue(QStringLiteral("Select CafeComNum From CafeSetup Where rowid = ?"), {rowId});
        // A null stored count also counts as a change.
        countChanged = stored.isNull() || stored.toInt() != settings.stationCount;
        db.execute(QStringLiteral("Update CafeSetup Set CafeName = ?, CafeAddress = ?, CafeRentRate = ?,"
                                  " CafeMinRentAmt = ?, CafeComNum = ? Where rowid = ?"),
                   {settings.cafeName, settings.cafeAddress, settings.rentRate.toVariant(),
                    settings.minRentAmt.toVariant(), settings.stationCount, rowId});
    }
    if (countChanged) {
        // A rental on a station above the new count is dropped without a statement.
        db.execute(QStringLiteral("Update Computer Set ComRecSts = '0' Where ComID > ? And ComRecSts <> '0'"),
                   {Stations::number(settings.stationCount)});
        // Queued only when the station count changed, so other listeners are told only of saves
        // that can free stations.
        db.notifyAtCommit(ChangeNotifier::Channel);
    }
    // Written on every save, even an unchanged one, which DescribeRecordedSettings then shows as
    // the no-change line.
    AuditLog::write(db, {AuditLog::Action::Settings, {}, {}, before, recordedSettings(settings)},
                    Clock::now());
    return countChanged;
}

} // namespace

bool SaveSettings(Connection& db, const ShopSettings& settings)
{
    Transaction transaction(db);
    const bool countChanged = writeSettings(db, settings);
    transaction.commit();
    return countChanged;
}

bool SaveSettings(Connection& db, const ShopSettings& settings, const StationLinkSettings& stations)
{
    Transaction transaction(db);
    const bool countChanged = writeSettings(db, settings);
    // Read inside the same transaction before the overwrite, so the comparison is against what was
    // stored; unlike the shop settings, these are audited only when they differ.
    const StationLinkSettings stationsBefore = LoadStationLinkSettings(db);
    WriteStationLinkSettings(db, stations);
    if (stationsBefore != stations) {
        AuditLog::write(db,
                        {AuditLog::Action::Settings, {}, {}, recordedStationSettings(stationsBefore),
                         recordedStationSettings(stations)},
                        Clock::now());
    }
    transaction.commit();
    return countChanged;
}

} // namespace ShopSetup
