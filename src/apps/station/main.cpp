#include "station/locksupervisor.h"
#include "station/screenlock.h"
#include "station/stationclient.h"
#include "station/stationdisplay.h"

#include "link/stationbundle.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication::setApplicationName(u"brimvale-station"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(BRIMVALE_VERSION));

    // Read before the display is opened, so that --help and --version need none.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    parser.setApplicationDescription(u"ล็อกหน้าจอเครื่องให้เช่าจนกว่าเคาน์เตอร์จะเริ่มใช้งาน"_s);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    // A folder of the station's own account that the customer can neither read nor change.
    const QString defaultFolder = u"/etc/brimvale-station"_s;
    const QCommandLineOption bundleOption(u"bundle"_s,
                                          u"โฟลเดอร์ชุดลงทะเบียนของเครื่อง (ค่าเริ่มต้น %1)"_s.arg(defaultFolder),
                                          u"FOLDER"_s, defaultFolder);
    parser.addOption(bundleOption);
    // The lock starts the program again with this to show the windows and link to the service.
    QCommandLineOption windowsOption(u"windows"_s);
    windowsOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(windowsOption);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.parse(arguments)) {
        err << "brimvale-station: " << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.isSet(helpOption)) {
        // Without an application object the parser can't name the program itself.
        out << parser.helpText().replace(u"<executable_name>"_s, u"brimvale-station"_s);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        out << "brimvale-station " << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }

    const QString folder = QDir(parser.value(bundleOption)).absolutePath();
    if (!parser.isSet(windowsOption))
        return LockSupervisor::run({u"--windows"_s, u"--bundle"_s, folder});

    auto lock = ScreenLock::forPlatform();
    if (!lock) {
        err << "brimvale-station: --windows is for the lock to give" << Qt::endl;
        return 2;
    }

    QApplication app(argc, argv);
    // The lock's windows come and go; the program ends only when it is told to.
    QApplication::setQuitOnLastWindowClosed(false);
    lock->engage();

    QString fault;
    const auto bundle = StationBundle::load(folder, &fault);
    if (!bundle)
        err << "brimvale-station: " << fault << Qt::endl;
    int status = 0;
    {
        StationClient client(bundle);
        StationDisplay display(client, *lock);
        client.start();
        status = QApplication::exec();
    }
    // Its windows go before the application does.
    lock.reset();
    return status;
}
