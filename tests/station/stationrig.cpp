/*
 * Makes a shop's keys with the openssl command in a temporary folder, copies them into numbered
 * bundle folders, and runs a TLS WebSocket service on the loopback address for stations to link
 * to. The service keeps the last state a test sends, sends it to each linked socket, and records
 * the hellos and locked flags that stations report. makeKeys must run before startService, which
 * reads service.crt, service.key and shop.crt. startService should run before bundle, because
 * bundle writes the port the service was given. The rig can also start Xvfb and the station
 * program with a bundle and extra environment.
 */
#include "stationrig.h"

#include "link/stationbundle.h"
#include "link/stationmessages.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QSslKey>
#include <QWebSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs openssl in `dir` and waits up to 60 s. A timeout or a nonzero exit code prints the
// arguments and standard error, then returns false.
bool openssl(const QDir& dir, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(u"openssl"_s, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << "openssl" << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}

// A self-signed EC P-256 authority, `name`.key and `name`.crt, with no passphrase, valid for 30
// days, with common name `name`.
bool makeAuthority(const QDir& dir, const QString& name)
{
    return openssl(dir, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                         u"ec_paramgen_curve:P-256"_s, u"-nodes"_s, u"-keyout"_s, name + u".key"_s, u"-out"_s,
                         name + u".crt"_s, u"-days"_s, u"30"_s, u"-subj"_s, u"/CN="_s + name});
}

// `name`.key/.crt for `commonName`, signed by the authority `by`, with the extensions in `extensions`.
bool makeCertificate(const QDir& dir, const QString& name, const QString& commonName, const QString& by,
                     const QByteArray& extensions = {})
{
    // This is the signing step. -CAcreateserial makes a serial file for the authority in `dir`
    // when none is there yet.
    QStringList sign{u"x509"_s,        u"-req"_s,   u"-in"_s,       name + u".csr"_s,     u"-CA"_s,
                     by + u".crt"_s,   u"-CAkey"_s, by + u".key"_s, u"-CAcreateserial"_s, u"-out"_s,
                     name + u".crt"_s, u"-days"_s,  u"30"_s};
    // The extension file is written before openssl runs at all, and a short write returns false
    // without making a key.
    if (!extensions.isEmpty()) {
        QFile file(dir.filePath(name + u".ext"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(extensions) != extensions.size())
            return false;
        sign << u"-extfile"_s << file.fileName();
    }
    // The key and request come first; because of &&, the signing step runs only when they succeed.
    return openssl(dir, {u"req"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:P-256"_s,
                         u"-nodes"_s, u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".csr"_s, u"-subj"_s,
                         u"/CN="_s + commonName}) &&
           openssl(dir, sign);
}

// An unreadable file gives empty data, not an error.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// SecureMode makes every connection a TLS handshake before any WebSocket traffic.
StationRig::StationRig() : m_server(u"test service"_s, QWebSocketServer::SecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &StationRig::onConnection);
}

// Stopping the service first aborts every linked socket. Xvfb is then asked to end and given up to
// 5 s.
StationRig::~StationRig()
{
    stopService();
    if (m_x.state() != QProcess::NotRunning) {
        m_x.terminate();
        m_x.waitForFinished(5000);
    }
}

bool StationRig::makeKeys()
{
    const QDir dir(m_dir.path());
    // Each authority is made before the certificates it signs, and && stops at the first failure.
    // "com07" and "foreign07" share the common name com-07, so only the signer tells them apart.
    return m_dir.isValid() && makeAuthority(dir, u"shop"_s) && makeAuthority(dir, u"other"_s) &&
           makeCertificate(dir, u"com07"_s, u"com-07"_s, u"shop"_s) &&
           makeCertificate(dir, u"com08"_s, u"com-08"_s, u"shop"_s) &&
           makeCertificate(dir, u"foreign07"_s, u"com-07"_s, u"other"_s) &&
           // The same authority's, naming the same address: only a pin tells it from the service's.
           makeCertificate(dir, u"impostor"_s, u"brimvale-service"_s, u"shop"_s,
                           "subjectAltName=IP:127.0.0.1\n") &&
           makeCertificate(dir, u"service"_s, u"brimvale-service"_s, u"shop"_s,
                           "subjectAltName=IP:127.0.0.1\n");
}

QString StationRig::servicePin(const QString& certificate) const
{
    // A missing file gives a null certificate here; the result is the lowercase hex of its SHA-256
    // digest.
    const QSslCertificate read(readFile(QDir(m_dir.path()).filePath(certificate + u".crt"_s)));
    return QString::fromLatin1(read.digest(QCryptographicHash::Sha256).toHex());
}

QString StationRig::bundle(const QString& key, const QString& certificate, const QString& authority,
                           const QString& pin)
{
    const QDir dir(m_dir.path());
    // The counter is incremented first, so the folders are bundle1, bundle2 and so on. Each call
    // gets a fresh folder, and earlier bundles stay as they were.
    const QString folder = dir.filePath(u"bundle%1"_s.arg(++m_bundles));
    QDir().mkpath(folder);
    const QList<std::pair<const char*, QString>> files{
        {StationBundle::KeyFile, key + u".key"_s},
        {StationBundle::CertificateFile, certificate + u".crt"_s},
        {StationBundle::AuthorityFile, authority + u".crt"_s},
    };
    for (const auto& [name, source] : files)
        QFile::copy(dir.filePath(source), QDir(folder).filePath(QLatin1StringView(name)));
    QFile service(QDir(folder).filePath(QLatin1StringView(StationBundle::ServiceFile)));
    if (service.open(QIODevice::WriteOnly))
        service.write((pin.isEmpty() ? u"{\"host\":\"127.0.0.1\",\"port\":%1}"_s.arg(m_port)
                                     : u"{\"host\":\"127.0.0.1\",\"port\":%1,\"serviceSha256\":\"%2\"}"_s.arg(
                                           QString::number(m_port), pin))
                          .toUtf8());
    return folder;
}

bool StationRig::startService()
{
    const QDir dir(m_dir.path());
    // With VerifyPeer and shop.crt as the only authority, a station whose certificate another
    // authority signed fails the handshake.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(readFile(dir.filePath(u"service.crt"_s))));
    configuration.setPrivateKey(QSslKey(readFile(dir.filePath(u"service.key"_s)), QSsl::Ec));
    configuration.setCaCertificates({QSslCertificate(readFile(dir.filePath(u"shop.crt"_s)))});
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_server.setSslConfiguration(configuration);
    // On the first start m_port is 0, so the system picks a free port. It is kept, so later starts
    // reuse it and bundles already written still point at the service.
    if (!m_server.listen(QHostAddress::LocalHost, m_port))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void StationRig::stopService()
{
    m_server.close();
    // The rig's connections are cut before the abort, so the disconnected handler cannot remove
    // from m_sockets during this loop or schedule a second deleteLater.
    for (QWebSocket* socket : std::as_const(m_sockets)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_sockets.clear();
}

// The linked sockets are left open. The service is started again only when it is not listening,
// for instance after a test stopped it.
bool StationRig::reset()
{
    m_state.reset();
    m_withheld = false;
    m_mute = false;
    m_hellos = 0;
    forgetLocked();
    return m_server.isListening() || startService();
}

void StationRig::send(const StationState& state)
{
    // The state is stored even while mute, so unmuting and stations that link later still get it.
    m_state = state;
    if (m_mute)
        return;
    for (QWebSocket* socket : std::as_const(m_sockets))
        socket->sendTextMessage(QString::fromUtf8(StationMessages::state(state)));
}

void StationRig::setMute(bool mute)
{
    m_mute = mute;
    if (!mute && m_state)
        send(*m_state);
}

void StationRig::onConnection()
{
    // Drains every pending connection, since one signal may stand for several.
    while (QWebSocket* socket = m_server.nextPendingConnection()) {
        m_sockets.append(socket);
        connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& frame) {
            // Frames that do not read as a report are ignored. A hello only counts; any other
            // report updates the last locked flag and appends it to the history.
            const auto report = StationMessages::readReport(frame.toUtf8());
            if (report && report->kind == StationMessages::StationReport::Kind::Hello)
                ++m_hellos;
            else if (report) {
                m_locked = report->locked;
                m_lockedSaid.append(report->locked);
            }
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_sockets.removeAll(socket);
            socket->deleteLater();
        });
        // A station that links now gets the last state at once, unless the state is withheld
        // (until reset) or the service is mute.
        if (m_state && !m_withheld && !m_mute)
            socket->sendTextMessage(QString::fromUtf8(StationMessages::state(*m_state)));
    }
}

StationState StationRig::freeState()
{
    StationState state;
    state.station = 7;
    state.shop = u"ร้านบริมเวล"_s;
    state.now = QDateTime::currentDateTime();
    return state;
}

StationState StationRig::inUse(int bookedMinutes, qint64 secondsAgo, StationState::AtEnd atEnd)
{
    // Worked example for inUse(60, 722) at 10:15:27: checkIn = 10:03:25 is cut to 10:03:00, now
    // becomes 10:15:02, and minutesUsed = 12.
    StationState state = freeState();
    state.use = StationState::Use::InUse;
    // As the books have it: the customer came at a minute turn, so the minutes counted are whole.
    state.checkIn = state.now.addSecs(-secondsAgo);
    // Building a QTime from hour and minute drops both seconds and milliseconds.
    state.checkIn.setTime(QTime(state.checkIn.time().hour(), state.checkIn.time().minute()));
    state.now = state.checkIn.addSecs(secondsAgo);
    state.bookedMinutes = bookedMinutes;
    state.minutesUsed = int(secondsAgo / 60);
    state.charge = Money::fromBaht(20);
    state.atEnd = atEnd;
    return state;
}

QString StationRig::startX()
{
    // The server writes its display number on the descriptor given, here its standard output. It
    // never resets: a reset as one test's last client leaves refuses the next test's first one.
    m_x.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s, u"-screen"_s,
                          u"0"_s, u"1024x768x24"_s});
    if (!m_x.waitForStarted(10000))
        return {};
    // Waits at most 200 × 100 ms = 20 s for the display number line.
    for (int i = 0; i < 200 && !m_x.canReadLine(); ++i)
        m_x.waitForReadyRead(100);
    const QByteArray number = m_x.readLine().trimmed();
    // Xvfb writes only the number, e.g. "5", which becomes ":5".
    return number.isEmpty() ? QString() : u":"_s + QString::fromLatin1(number);
}

std::unique_ptr<QProcess> StationRig::startProgram(const QString& program, const QString& display,
                                                   const QString& bundle, const QStringList& environment)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(u"DISPLAY"_s, display);
    variables.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // Splits at the first '=' only, so "ASAN_OPTIONS=a=1:b=0" sets ASAN_OPTIONS to "a=1:b=0".
    // Entries given here replace inherited ones of the same name.
    for (const QString& variable : environment)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    process->setProcessEnvironment(variables);
    // Standard error goes to the test's own, and standard output stays readable through the
    // returned process.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, {u"--bundle"_s, bundle});
    return process;
}
