/*
 * Program entry. It parses the command line before any Qt application exists, then prints help, or
 * creates a delivered database with a console-only application and exits, or starts the front-desk
 * window. The window run takes an instance lock on the database path, opens the database, and
 * shows FrmRent until it signals programEnded. The database is closed on each way out, also when a
 * DatabaseError is thrown while opening or running.
 */
#include "shell/application.h"
#include "console/frmrent.h"
#include "common/boxmessages.h"
#include "data/database.h"
#include "data/instancelock.h"
#include "data/schema.h"
#include "translations/qttranslations.h"

#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace {

const QString DataSourceName = QStringLiteral("Brimvale");

QString defaultDatabasePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Brimvale.db"));
}

// A QCoreApplication is enough here, so creating a database needs no display.
int createDatabase(int argc, char** argv, const QString& path)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        Schema::createDeliveredDatabase(path);
    } catch (const DatabaseError& error) {
        err << error.message() << Qt::endl;
        return EXIT_FAILURE;
    }
    out << "Created " << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) << Qt::endl;
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    // The list is built by hand from argv, since no application object exists yet to give the
    // arguments.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brimvale: billing at the front desk of a computer rental shop."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption databaseOption(
        QStringLiteral("database"), QStringLiteral("Start on the database file <path> instead of Brimvale.db beside the program."),
        QStringLiteral("path"));
    const QCommandLineOption createOption(
        QStringLiteral("create-database"),
        QStringLiteral("Write a new delivered database (stations 01 to 54, member type 00) to <path> and exit;"
                       " an existing file is never touched."),
        QStringLiteral("path"));
    parser.addOption(databaseOption);
    parser.addOption(createOption);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        // Status 2 marks a command-line error, apart from the EXIT_FAILURE of a database failure.
        return 2;
    }
    if (parser.isSet(helpOption)) {
        // Without an application object the parser cannot know the program's name.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("brimvale"))),
                   stdout);
        return EXIT_SUCCESS;
    }
    // create-database wins when both options are given, and the window never opens.
    if (parser.isSet(createOption))
        return createDatabase(argc, argv, parser.value(createOption));

    Application app(argc, argv);
    InstallQtTranslations(app);
    QApplication::setApplicationName(QStringLiteral("Brimvale"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brimvale"));
    Messages::install(std::make_unique<BoxMessages>());

    const QString path = parser.isSet(databaseOption) ? parser.value(databaseOption) : defaultDatabasePath();
    InstanceLock lock;
    // Only a lock held by another instance stops the start; any other result of acquire goes on.
    if (lock.acquire(path) == InstanceLock::HeldElsewhere) {
        ShowError(InstanceLock::HeldMessage);
        return EXIT_FAILURE;
    }
    try {
        // The path is made absolute here, so a relative --database path resolves against the
        // working directory at start.
        OpenDatabase(QFileInfo(path).absoluteFilePath(), DataSourceName);
        FrmRent window;
        window.load();
        // Queued, so quit runs from the event loop after the signal's handler has returned.
        QObject::connect(&window, &FrmRent::programEnded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        window.show();
        const int status = QApplication::exec();
        CloseDatabase();
        return status;
    } catch (const DatabaseError& error) {
        ShowError(error.message());
        CloseDatabase();
        return EXIT_FAILURE;
    }
}
