/*
 * Builds the audit-log report. It reads the log rows that match the date, operator and action
 * filters and turns each into one report row. The cells follow the field order of the auditLog
 * layout. The rows are wrapped in an in-memory row source for a ReportDocument titled with the
 * period.
 */
#include "paper/auditreport.h"

#include "base/formatting.h"
#include "domain/shopsettings.h"
#include "paper/reportqueries.h"

QString AuditReportTitle(QDate from, QDate to)
{
    return QStringLiteral("รายงานบันทึกการทำงาน  ") + ReportPeriodText(from, to);
}

std::unique_ptr<ReportDocument> OpenAuditReport(Connection& db, QDate from, QDate to,
                                                const QString& operatorName,
                                                std::optional<AuditLog::Action> action,
                                                const QString& cafeName, QDate printDate)
{
    const ReportLayout layout = ReportLayout::auditLog();
    const QStringList fields = layout.fields();
    QList<ReportRow> rows;
    for (const AuditLog::Row& logged : AuditLog::read(db, from, to, operatorName, action)) {
        const std::optional<AuditLog::Action> known = AuditLog::fromCode(logged.action);
        // Only settings changes have their before/after text rewritten through
        // DescribeRecordedSettings. Every other action keeps the stored text as it is, including
        // codes that fromCode does not recognise.
        const ShopSetup::RecordedChange change =
            known == AuditLog::Action::Settings
                ? ShopSetup::DescribeRecordedSettings(logged.before, logged.after)
                : ShopSetup::RecordedChange{logged.before, logged.after};
        // Every row carries 1 under LogOne. That column's index is the single entry of the list
        // handed to MemoryRowSource below.
        const QVariantMap values = {
            {QStringLiteral("LogOne"), 1},
            {QStringLiteral("LogTime"), ThaiDateTimeText(logged.time)},
            {QStringLiteral("LogOperator"), logged.operatorName},
            {QStringLiteral("LogAction"), known ? AuditLog::title(*known) : logged.action},
            {QStringLiteral("LogComID"), logged.comId},
            {QStringLiteral("LogStmID"), logged.stmId},
            {QStringLiteral("LogBefore"), change.before},
            {QStringLiteral("LogAfter"), change.after},
        };
        ReportRow row;
        // Cells follow the layout's fields in order. A field with no entry in values gets an
        // invalid QVariant.
        for (const QString& field : fields)
            row << values.value(field);
        rows << row;
    }
    auto source = std::make_unique<MemoryRowSource>(
        std::move(rows), QList<int>{int(fields.indexOf(QStringLiteral("LogOne")))});
    return std::make_unique<ReportDocument>(layout, std::move(source), cafeName, AuditReportTitle(from, to),
                                            printDate);
}
