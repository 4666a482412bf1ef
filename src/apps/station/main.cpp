#include "station/screenlock.h"
#include "station/stationclient.h"
#include "station/stationdisplay.h"

#include "link/stationbundle.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"brimvale-station"_s);
    QApplication::setApplicationVersion(QStringLiteral(BRIMVALE_VERSION));
    // The lock's windows come and go; the program ends only when it is told to.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"ล็อกหน้าจอเครื่องให้เช่าจนกว่าเคาน์เตอร์จะเริ่มใช้งาน"_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QString defaultFolder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(u"brimvale-station"_s);
    const QCommandLineOption bundleOption(u"bundle"_s, u"โฟลเดอร์ชุดลงทะเบียนของเครื่อง (ค่าเริ่มต้น %1)"_s.arg(defaultFolder),
                                          u"FOLDER"_s, defaultFolder);
    parser.addOption(bundleOption);
    parser.process(app);

    QString fault;
    const auto bundle = StationBundle::load(parser.value(bundleOption), &fault);
    if (!bundle)
        QTextStream(stderr) << "brimvale-station: " << fault << Qt::endl;

    const auto lock = ScreenLock::forPlatform();
    if (!lock) {
        QTextStream(stderr) << "brimvale-station: needs an X11 display to lock the screen" << Qt::endl;
        return 1;
    }
    StationClient client(bundle);
    StationDisplay display(client, *lock);
    client.start();
    return QApplication::exec();
}
