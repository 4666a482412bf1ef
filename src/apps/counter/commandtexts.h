#pragma once

#include <QString>

class QCommandLineParser;

// What the counter's command line says, in the program's language: the help and the messages of
// its commands (the names of the options stay as they are typed).
namespace CommandTexts {

QString description();
QString help();
QString version();
QString database();
QString createDatabase();
QString copyDatabase();
QString restore();
QString listBackups();
QString enrolStation();
QString out();
QString forgetStation();
QString serveStations();
QString verifyBooks();
QString head();
QString addCounterRole();

// The parser's help with its own English headings in Thai.
QString helpText(const QCommandLineParser& parser);

QString stationOutOfRange();
QString serveOnlyOnServer();
QString waitingForFirstEnrolment(const QString& folder);
QString serviceDidNotStart();

} // namespace CommandTexts
