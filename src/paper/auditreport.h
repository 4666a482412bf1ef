#pragma once

#include "domain/auditlog.h"
#include "paper/reportdocument.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

class Connection;

// The owner's report of the record: the rows written on the days from .. to, of one operator (all
// when null) and one action (all when none), in the order they were written.
QString AuditReportTitle(QDate from, QDate to);
std::unique_ptr<ReportDocument> OpenAuditReport(Connection& db, QDate from, QDate to,
                                                const QString& operatorName,
                                                std::optional<AuditLog::Action> action,
                                                const QString& cafeName, QDate printDate);
