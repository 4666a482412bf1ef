/*
 * Runs the counter program: it reads the command line and either carries out one terminal command
 * and exits, or opens the shop's database and shows the rental board until the program ends. Each
 * command helper makes its own QCoreApplication, prints its result to stdout or its failure to
 * stderr, and returns the exit status, with 2 for a malformed command line. Commands that change
 * keys or files first pass OwnerGate::askOwner, and the copy writes who made it into the new
 * record. Before the board, main creates a missing default database, then locks a file and narrows
 * its permissions, opens it, and starts the station service, the background safekeeping and the
 * book watch; after the event loop it ends the session and closes the database.
 */
#include "bookcommands.h"
#include "commandtexts.h"
#include "ownergate.h"
#include "rolecommand.h"

#include "base/clock.h"
#include "base/stations.h"
#include "desk/board/frmrent.h"
#include "domain/auditlog.h"
#include "domain/bookwatch.h"
#include "domain/operatorsession.h"
#include "service/enrolment.h"
#include "service/stationlinklistener.h"
#include "service/stationlinkpublisher.h"
#include "service/stationservice.h"
#include "service/stationservicethread.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/databasecopy.h"
#include "store/databaseerror.h"
#include "store/datalocation.h"
#include "store/datamessages.h"
#include "store/engine.h"
#include "store/instancelock.h"
#include "store/privatefiles.h"
#include "store/restore.h"
#include "store/safekeeping.h"
#include "store/schema.h"
#include "store/serveraddress.h"
#include "widgets/application.h"
#include "widgets/boxmessages.h"
#include "widgets/qttranslations.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

// The connection name given to OpenDatabase for the board; the command helpers open their own
// connections under other names.
const QString DataSourceName = QStringLiteral("Brimvale");

// What the command line tells the operator, in the program's language.
QString fileDatabaseCreated(const QString& path)
{
    // DataMessages::displayPath formats a file path for the operator; a server address is shown
    // through ServerAddress::display instead.
    return QStringLiteral("สร้างฐานข้อมูลของร้านเรียบร้อยแล้ว\n%1").arg(DataMessages::displayPath(path));
}

// Added as the last line of every parse error message.
const QString HelpHint = QStringLiteral("ดูวิธีใช้ด้วยคำสั่ง brimvale --help");

QString copyNeedsOneDestination()
{
    return QStringLiteral("คำสั่ง --copy-database ต้องระบุต้นทางหนึ่งแห่งและปลายทางหนึ่งแห่ง:\n"
                          "brimvale --copy-database ต้นทาง ปลายทาง");
}

// The parser's own texts are English; say in Thai which option is wrong.
QString parseError(const QCommandLineParser& parser, const QStringList& arguments,
                   const QList<std::pair<QCommandLineOption, QString>>& valueOptions)
{
    // Unknown options are reported before anything else, and only the first one; the parser keeps
    // names without dashes, so a one-letter name is shown as -x and a longer one as --frobnicate.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString name = unknown.first();
        return QStringLiteral("ไม่รู้จักตัวเลือก %1\n")
                   .arg((name.size() > 1 ? QStringLiteral("--") : QStringLiteral("-")) + name) +
               HelpHint;
    }
    // A value is missing only after an option that ends the line.
    for (const auto& [option, value] : valueOptions) {
        // Each option is checked under every name it has, short and long, and the text paired with
        // it says what should have followed.
        for (const QString& name : option.names()) {
            // A value can only be missing when the option ends the line, so the last argument is
            // compared with the option's dashed names: for "brimvale --restore", the last argument
            // is --restore and the backup name is asked for.
            if (arguments.last() == QStringLiteral("--") + name ||
                arguments.last() == QStringLiteral("-") + name)
                return QStringLiteral("ตัวเลือก --%1 ต้องตามด้วย%2\n").arg(name, value) + HelpHint;
        }
    }
    // Any other failure, including a missing value after an option not in the list, gets this
    // general message.
    return QStringLiteral("บรรทัดคำสั่งไม่ถูกต้อง\n") + HelpHint;
}

// Gives the folder that holds the running executable, from which main derives the default database
// location.
QString programFolder(const char* argv0)
{
    // Before an application object exists, /proc knows where the executable is.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // Without /proc, argv[0] is used; a relative argv[0] is resolved against the current
    // directory.
    if (self.exists())
        return QFileInfo(self.canonicalFilePath()).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

// Creates an empty database at the given path or address: a server address goes to
// CreateServerDatabase, anything else becomes a file through Schema::createDeliveredDatabase.
int createDatabase(int argc, char** argv, const QString& path)
{
    // main makes no application object before dispatching, so each command helper makes its own
    // for the length of the command.
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The engine is judged from the path text alone; any error is printed and the command fails
    // without printing the success message.
    if (EngineOf(path) == Engine::PostgreSQL) {
        try {
            CreateServerDatabase(path);
        } catch (const DatabaseError& error) {
            err << error.message() << Qt::endl;
            return EXIT_FAILURE;
        }
        out << DataMessages::serverDatabaseCreated(ServerAddress::display(path)) << Qt::endl;
        return EXIT_SUCCESS;
    }
    try {
        Schema::createDeliveredDatabase(path);
    } catch (const DatabaseError& error) {
        err << error.message() << Qt::endl;
        return EXIT_FAILURE;
    }
    out << fileDatabaseCreated(path) << Qt::endl;
    return EXIT_SUCCESS;
}

// Copies the database named by --copy-database to the single positional argument after it.
int copyDatabase(int argc, char** argv, const QString& from, const QStringList& rest)
{
    QCoreApplication app(argc, argv);
    // One destination exactly: none, or two or more positional arguments, exit with 2 like a parse
    // error.
    if (rest.size() != 1) {
        QTextStream(stderr) << copyNeedsOneDestination() << Qt::endl;
        return 2;
    }
    // The login is asked of the source database; the command text is what a refusal writes into
    // the source's record.
    const std::optional<QString> owner =
        OwnerGate::askOwner(from, QStringLiteral("--copy-database %1 %2").arg(from, rest.first()));
    // An empty name (a shop without accounts) passes; only a refusal stops here.
    if (!owner)
        return EXIT_FAILURE;
    const DatabaseCopy::Outcome outcome = DatabaseCopy::CopyDatabase(from, rest.first());
    // The new books say who made them, from what.
    if (outcome.copied)
        OwnerGate::record(rest.first(), *owner, AuditLog::Action::CopyDatabase, {}, from);
    // The outcome's message goes to stdout when copied and to stderr otherwise.
    QTextStream(outcome.copied ? stdout : stderr) << outcome.message << Qt::endl;
    return outcome.copied ? EXIT_SUCCESS : EXIT_FAILURE;
}

// Copies, checks and restores are done to a file; a server has its own tools.
int refuseOnServer(int argc, char** argv, const QString& address)
{
    // Used for --restore and --list-backups when the database is a server address.
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << DataMessages::notOnServer(ServerAddress::display(address)) << Qt::endl;
    return EXIT_FAILURE;
}

// Puts a backup file in place of the database, after an owner of the database, or of the backup
// when the database can't be opened, logs in.
int restoreBackup(int argc, char** argv, const QString& backup, const QString& database)
{
    QCoreApplication app(argc, argv);
    // A file that can't be read is put back for an owner of the copy.
    const std::optional<QString> owner =
        OwnerGate::askOwner(database, QStringLiteral("--restore ") + backup, backup);
    if (!owner)
        return EXIT_FAILURE;
    // One time is taken so that the restore and its record carry the same moment.
    const QDateTime now = Clock::now();
    // The callback writes the restore into the incoming file's record, naming the backup, the name
    // the old database was set aside under, and the owner.
    const Restore::Outcome outcome = Restore::restore(
        backup, database, now, [&backup, &now, &owner](const QString& incoming, const QString& setAside) {
            return AuditLog::recordRestore(incoming, backup, setAside, now, *owner);
        });
    QTextStream(outcome.restored ? stdout : stderr) << outcome.message << Qt::endl;
    return outcome.restored ? EXIT_SUCCESS : EXIT_FAILURE;
}

// Prints whatever lines Restore::listing gives, and succeeds even when there are none.
int listBackups(int argc, char** argv, const QString& database)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList lines = Restore::listing(database);
    for (const QString& line : lines)
        out << line << Qt::endl;
    return EXIT_SUCCESS;
}

// The station's number as typed: 1 to 54, with or without a leading zero; 0 for anything else.
int stationNumber(const QString& text)
{
    // The text is accepted as a decimal number only when it has at most two characters and lies
    // between 1 and Stations::MaxCount.
    bool ok = false;
    const int station = text.toInt(&ok);
    // For example "7" and "07" both give 7; "007" is three characters long and gives 0, and so do
    // "0", "x" and any number above Stations::MaxCount.
    return ok && text.size() <= 2 && station >= 1 && station <= Stations::MaxCount ? station : 0;
}

// Enrols a station: makes its bundle folder from the authority folder beside the database, then
// prints what was made and the next steps.
int enrolStation(int argc, char** argv, const QString& database, const QString& station, const QString& out)
{
    QCoreApplication app(argc, argv);
    const int number = stationNumber(station);
    // Without --out, the bundle goes into the current directory, in a folder named by
    // Stations::boardText for the number.
    const QString folder = out.isEmpty() ? QDir::current().filePath(Stations::boardText(number)) : out;
    // The outcome starts as the out-of-range refusal, so a station number of 0 is reported only
    // after the owner's login and the open connection, with nothing enrolled.
    Enrolment::Outcome outcome{false, CommandTexts::stationOutOfRange()};
    const std::optional<QString> owner =
        OwnerGate::askOwner(database, QStringLiteral("--enrol-station ") + station);
    if (!owner)
        return EXIT_FAILURE;
    try {
        // A separate named connection is opened just for this command and dropped when the block
        // ends.
        const std::unique_ptr<Connection> db = OpenConnection(database, QStringLiteral("brimvale-enrol"));
        // The record names the owner who enrolled.
        db->setOperatorName(*owner);
        if (number != 0)
            outcome =
                Enrolment::enrol(*db, Enrolment::authorityFolder(database), number, folder, Clock::now());
    } catch (const DatabaseError& error) {
        // A database error is turned into a failed outcome and printed like any other refusal.
        outcome = {false, error.message()};
    }
    if (!outcome.done) {
        QTextStream(stderr) << outcome.message << Qt::endl;
        return EXIT_FAILURE;
    }
    QTextStream text(stdout);
    // On success the outcome, the note from Enrolment::takenUp and the next steps, one per line,
    // all go to stdout.
    text << outcome.message << Qt::endl
         << Enrolment::takenUp(database) << Qt::endl
         << Enrolment::nextSteps(number, folder).join(QLatin1Char('\n')) << Qt::endl;
    return EXIT_SUCCESS;
}

// Forgets an enrolled station, following the same steps as enrolStation: parse, owner login, own
// connection, outcome printed.
int forgetStation(int argc, char** argv, const QString& database, const QString& station)
{
    QCoreApplication app(argc, argv);
    const int number = stationNumber(station);
    // As in enrolStation, a number of 0 keeps this refusal as the outcome.
    Enrolment::Outcome outcome{false, CommandTexts::stationOutOfRange()};
    const std::optional<QString> owner =
        OwnerGate::askOwner(database, QStringLiteral("--forget-station ") + station);
    if (!owner)
        return EXIT_FAILURE;
    try {
        const std::unique_ptr<Connection> db = OpenConnection(database, QStringLiteral("brimvale-forget"));
        db->setOperatorName(*owner);
        if (number != 0)
            outcome = Enrolment::forget(*db, number, Clock::now());
    } catch (const DatabaseError& error) {
        outcome = {false, error.message()};
    }
    QTextStream(outcome.done ? stdout : stderr) << outcome.message << Qt::endl;
    return outcome.done ? EXIT_SUCCESS : EXIT_FAILURE;
}

// A server's station service: headless, beside the server, hearing every counter's commits.
int serveStations(int argc, char** argv, const QString& database)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    // A shop on a file runs its station service inside the counter (see main), so only a server
    // address is served from here.
    if (EngineOf(database) != Engine::PostgreSQL) {
        err << CommandTexts::serveOnlyOnServer() << Qt::endl;
        return EXIT_FAILURE;
    }
    // The authority folder is derived from the database; it holds the service's identity and is
    // handed to the service itself.
    const QString folder = Enrolment::authorityFolder(database);
    // The first enrolment on this machine and account makes the identity: taken up as it comes.
    if (!Enrolment::loadServiceIdentity(folder))
        err << CommandTexts::waitingForFirstEnrolment(folder) << Qt::endl;
    StationService service(database, folder);
    // The service is started before the publisher follows it; if the start fails, the command ends
    // with failure.
    if (!service.start()) {
        err << CommandTexts::serviceDidNotStart() << Qt::endl;
        return EXIT_FAILURE;
    }
    // The counters learn the stations' links from the server.
    StationLinkPublisher publisher(database, StationService::protocolTiming().heartbeat);
    // The publisher puts the service's links where counters read them, paced by the protocol's
    // heartbeat.
    publisher.follow(&service);
    // Runs until the application is told to quit; service and publisher live on this stack until
    // then.
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    // The arguments are decoded from the local 8-bit encoding, as the parser needs strings and no
    // application object exists yet.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(CommandTexts::description());
    // Qt's own help and version options describe themselves in English.
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, CommandTexts::help());
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           CommandTexts::version());
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    const QCommandLineOption databaseOption(QStringLiteral("database"), CommandTexts::database(),
                                            QStringLiteral("path"));
    const QCommandLineOption createOption(QStringLiteral("create-database"), CommandTexts::createDatabase(),
                                          QStringLiteral("path"));
    const QCommandLineOption copyOption(QStringLiteral("copy-database"), CommandTexts::copyDatabase(),
                                        QStringLiteral("from"));
    const QCommandLineOption restoreOption(QStringLiteral("restore"), CommandTexts::restore(),
                                           QStringLiteral("backup"));
    const QCommandLineOption listOption(QStringLiteral("list-backups"), CommandTexts::listBackups());
    const QCommandLineOption enrolOption(QStringLiteral("enrol-station"), CommandTexts::enrolStation(),
                                         QStringLiteral("NN"));
    const QCommandLineOption outOption(QStringLiteral("out"), CommandTexts::out(), QStringLiteral("folder"));
    const QCommandLineOption forgetOption(QStringLiteral("forget-station"), CommandTexts::forgetStation(),
                                          QStringLiteral("NN"));
    const QCommandLineOption serveOption(QStringLiteral("serve-stations"), CommandTexts::serveStations());
    const QCommandLineOption verifyOption(QStringLiteral("verify-books"), CommandTexts::verifyBooks());
    const QCommandLineOption headOption(QStringLiteral("head"), CommandTexts::head(), QStringLiteral("code"));
    const QCommandLineOption roleOption(QStringLiteral("add-counter-role"), CommandTexts::addCounterRole(),
                                        QStringLiteral("name"));
    // Options appear in the help text in the order they are added here.
    parser.addOption(roleOption);
    parser.addOption(verifyOption);
    parser.addOption(headOption);
    parser.addOption(databaseOption);
    parser.addOption(createOption);
    parser.addOption(enrolOption);
    parser.addOption(outOption);
    parser.addOption(forgetOption);
    parser.addOption(serveOption);
    parser.addOption(copyOption);
    parser.addOption(restoreOption);
    parser.addOption(listOption);
    // A failed parse exits with 2; only these five options have a text for a missing value, and
    // both database options share one.
    if (!parser.parse(arguments)) {
        const QString place = QStringLiteral("ชื่อไฟล์หรือที่อยู่ของฐานข้อมูล");
        std::fprintf(stderr, "%s\n",
                     parseError(parser, arguments,
                                {{databaseOption, place},
                                 {createOption, place},
                                 {copyOption, QStringLiteral("ฐานข้อมูลต้นทางและปลายทาง")},
                                 {restoreOption, QStringLiteral("ชื่อไฟล์สำรอง")},
                                 {roleOption, QStringLiteral("ชื่อบทบาท")}})
                         .toUtf8()
                         .constData());
        // Exit status 2 marks a malformed command line, as in copyDatabase.
        return 2;
    }
    // Help and version are answered before any database is touched.
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(CommandTexts::helpText(parser)), stdout);
        return EXIT_SUCCESS;
    }
    if (parser.isSet(versionOption)) {
        // The version is fixed at build time through BRIMVALE_VERSION.
        std::fputs("brimvale " BRIMVALE_VERSION "\n", stdout);
        return EXIT_SUCCESS;
    }
    // The first command found in this order runs and the others given with it are ignored; create
    // and copy come first because they take their own paths instead of --database.
    if (parser.isSet(createOption))
        return createDatabase(argc, argv, parser.value(createOption));
    if (parser.isSet(copyOption))
        return copyDatabase(argc, argv, parser.value(copyOption), parser.positionalArguments());
    // Without --database, the path is derived by DataLocation::defaultDatabase from the
    // executable's folder.
    const bool explicitPath = parser.isSet(databaseOption);
    const QString given =
        explicitPath ? parser.value(databaseOption) : DataLocation::defaultDatabase(programFolder(argv[0]));
    // A server address is kept as typed, while a file path is made absolute, so that the lock and
    // the comparison with DataLocation::userDatabase see one form.
    const bool onServer = EngineOf(given) == Engine::PostgreSQL;
    const QString path = onServer ? given : QFileInfo(given).absoluteFilePath();
    // A restore or a listing works on files only.
    if (onServer && (parser.isSet(restoreOption) || parser.isSet(listOption)))
        return refuseOnServer(argc, argv, path);
    // These two helpers make no application object of their own, so one is made here for their
    // duration.
    if (parser.isSet(roleOption)) {
        QCoreApplication app(argc, argv);
        return RoleCommand::addCounterRole(path, parser.value(roleOption));
    }
    if (parser.isSet(verifyOption)) {
        QCoreApplication app(argc, argv);
        // parser.value returns an empty string when --head is not given.
        return BookCommands::verifyBooks(path, parser.value(headOption));
    }
    if (parser.isSet(enrolOption))
        return enrolStation(argc, argv, path, parser.value(enrolOption), parser.value(outOption));
    if (parser.isSet(forgetOption))
        return forgetStation(argc, argv, path, parser.value(forgetOption));
    if (parser.isSet(serveOption))
        return serveStations(argc, argv, path);
    if (parser.isSet(restoreOption))
        return restoreBackup(argc, argv, parser.value(restoreOption), path);
    if (parser.isSet(listOption))
        return listBackups(argc, argv, path);

    // From here on the program is the board, a full widgets application.
    Application app(argc, argv);
    InstallQtTranslations(app);
    // Later errors, including failures to create or open the database, are shown through
    // ShowError.
    Messages::install(std::make_unique<BoxMessages>());

    // Only the user's own data folder is made on the very first start; a path given explicitly
    // must exist.
    bool created = false;
    // On a first start without --database and with no file yet, the folder is made private, then
    // the database, and created is set so a notice appears once the board is up.
    if (!explicitPath && !QFileInfo::exists(path)) {
        try {
            PrivateFiles::makeFolder(QFileInfo(path).absolutePath());
            Schema::createDeliveredDatabase(path);
            created = true;
        } catch (const DatabaseError& error) {
            ShowError(error.message());
            return EXIT_FAILURE;
        }
    }
    // Several counters share a server; only a file is kept to one program.
    InstanceLock lock;
    // The lock object stays alive until main returns, so the file is held for as long as the board
    // runs.
    if (!onServer && lock.acquire(path) == InstanceLock::HeldElsewhere) {
        ShowError(DataMessages::fault(DatabaseFault::InUse, path));
        return EXIT_FAILURE;
    }
    // Files left readable by an older version or another tool become the owner's alone. Only the
    // program's own folder is narrowed: one the operator chose may hold other things.
    if (!onServer)
        PrivateFiles::narrowAtStart(path, !explicitPath && path == DataLocation::userDatabase());
    // Any DatabaseError raised from opening the database through the end of the session is shown
    // and the database is closed.
    try {
        OpenDatabase(path, DataSourceName);
        // A shop on a file serves its stations from here, from the first enrolment on, made here or
        // on the command line while the counter runs; a server's shop runs the service beside the
        // server.
        std::optional<StationServiceThread> stations;
        if (!onServer) {
            // The station service runs on its own thread for a file database; the commit callback
            // tells it after every committed change at this counter.
            stations.emplace(path, Enrolment::authorityFolder(path));
            CounterConnection().setOnChangeCommitted([&stations] { stations->changesCommitted(); });
        }
        FrmRent window;
        window.load();
        // Without a local service, a server shop listens for the links the service publishes, with
        // a timing of three heartbeat periods; the listener is owned by the window.
        if (stations)
            window.watchStations(stations->service());
        else if (onServer)
            window.watchStations(
                new StationLinkListener(3 * StationService::protocolTiming().heartbeat, &window));
        // A shop with accounts works only for one who logs in; one without starts as it always has.
        if (!window.askForOperator()) {
            // Declining to log in ends the program with success, after closing the database.
            CloseDatabase();
            return EXIT_SUCCESS;
        }
        // Queued, so quit is handled in the event loop after the code that emitted programEnded
        // has returned.
        QObject::connect(&window, &FrmRent::programEnded, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        window.showWhereLeft();
        // Checking and copying the file start once the board is up, in the background. A server
        // checks and copies its databases itself.
        std::optional<Safekeeping> safekeeping;
        // Safekeeping's failures are shown as errors; its start is queued so that it runs only
        // once the event loop has begun, after the board is shown.
        if (!onServer) {
            safekeeping.emplace(path);
            QObject::connect(&*safekeeping, &Safekeeping::damaged, &app,
                             [](const QString& message) { ShowError(message); });
            QObject::connect(&*safekeeping, &Safekeeping::backupFailed, &app,
                             [](const QString& message) { ShowError(message); });
            QTimer::singleShot(0, &*safekeeping, [&safekeeping] { safekeeping->startOfDay(Clock::now()); });
        }
        // The creation notice is queued the same way, so it appears over the board rather than
        // before it.
        if (created)
            QTimer::singleShot(0, &app, [path] { ShowInfo(DataMessages::databaseCreated(path)); });
        // The books against their record, told at the counter when they no longer fit.
        BookWatch books(path);
        QObject::connect(&books, &BookWatch::broken, &app,
                         [](const QString& message) { ShowError(message); });
        // The book watch also starts from the event loop; its broken signal is shown as an error.
        QTimer::singleShot(0, &books, &BookWatch::start);
        const int status = QApplication::exec();
        // The logout is recorded after the loop ends; a failure only warns, so the status from
        // exec is kept.
        try {
            OperatorSession::end(CounterConnection());
        } catch (const DatabaseError& error) {
            // The program ends either way; the record just lacks this logout.
            qWarning("The logout could not be recorded: %s", qPrintable(error.message()));
        }
        // The callback refers to stations, which is destroyed when this block ends, so it is
        // removed before the database is closed.
        if (stations)
            CounterConnection().setOnChangeCommitted({});
        CloseDatabase();
        return status;
    } catch (const DatabaseError& error) {
        ShowError(error.message());
        CloseDatabase();
        return EXIT_FAILURE;
    }
}
