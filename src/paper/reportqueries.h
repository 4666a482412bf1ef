#pragma once

#include "paper/reportdocument.h"

#include <QDate>
#include <QString>

#include <memory>

class Connection;

// The four reports of the report window, in the order of its options.
enum class ReportKind {
    RentalsByTimeIn = 0,  // rep0001, ordered by time in
    RentalsByTimeOut = 1, // rep0001, ordered by time out
    IncomeSummary = 2,    // rep0003, one line per day
    Cancelled = 3,        // rep0002
};

struct ReportRange
{
    QDate from;
    QDate to;
    bool exchanged = false;
};

// A range given backwards is turned round.
ReportRange NormaliseReportRange(QDate from, QDate to);
// "ประจำวันที่ dd/mm/yyyy" for one day, else "ระหว่างวันที่ … ถึง  วันที่ …" (Buddhist-era years).
QString ReportPeriodText(QDate from, QDate to);
QString ReportTitle(ReportKind kind, QDate from, QDate to);
ReportLayout ReportLayoutFor(ReportKind kind);

// The rows of a report over whole days from .. to (a normalised range), ready for its layout.
std::unique_ptr<ReportRowSource> OpenReportRows(Connection& db, ReportKind kind, QDate from, QDate to);
// The report with its title and captions: what the Report command previews.
std::unique_ptr<ReportDocument> OpenReport(Connection& db, ReportKind kind, QDate from, QDate to,
                                           const QString& cafeName, QDate printDate);
