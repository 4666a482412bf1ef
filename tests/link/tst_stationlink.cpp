/*
 * Tests the station link's message codec, its station common-name mapping, and the bundle of key,
 * certificate, authority and service address that a station loads and writes. initTestCase runs
 * openssl once to build a throwaway key infrastructure in m_pki, and openssl must be on the PATH
 * for that. The bundle tests copy chosen files from m_pki into a fresh temporary folder for each
 * data row. The message tests start from sampleState and change one field at a time with
 * stateWith, so each refused frame differs from a valid one in just that field.
 */
#include "link/stationbundle.h"
#include "link/stationmessages.h"
#include "link/stationprotocol.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An in-use station with every field filled and a fixed clock, so a round trip compares every
// field. The other frames here are built from it, and the Thai shop name puts non-ASCII text into
// the frame.
StationState sampleState()
{
    StationState state;
    state.station = 7;
    state.use = StationState::Use::InUse;
    state.checkIn = QDateTime(QDate(2026, 12, 13), QTime(14, 0));
    state.bookedMinutes = 60;
    state.minutesUsed = 12;
    state.charge = Money::fromUnits(205000);
    state.shop = u"ร้านบริมเวล"_s;
    state.atEnd = StationState::AtEnd::Warn;
    state.graceMinutes = 10;
    state.now = QDateTime(QDate(2026, 12, 13), QTime(14, 12, 33, 250));
    return state;
}

// The sample state's frame with `field` replaced by `value` (removed when undefined).
QByteArray stateWith(const QString& field, const QJsonValue& value)
{
    // Parsing back to an object and editing it keeps every other field exactly as
    // StationMessages::state wrote it.
    QJsonObject object = QJsonDocument::fromJson(StationMessages::state(sampleState())).object();
    if (value.isUndefined())
        object.remove(field);
    else
        object.insert(field, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void openssl(const QDir& dir, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(u"openssl"_s, arguments);
    // QVERIFY returns only from this helper, but the failure is still recorded against the running
    // test function.
    QVERIFY(process.waitForFinished(30000));
    // openssl's standard error becomes the failure message, so a failed command shows why.
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}

// An authority `name`.key/.crt in `dir`.
void makeAuthority(const QDir& dir, const QString& name)
{
    // A self-signed P-256 certificate with an unencrypted key (-nodes), valid for 30 days, whose
    // common name is the authority's name.
    openssl(dir, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:P-256"_s,
                  u"-nodes"_s, u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".crt"_s, u"-days"_s,
                  u"30"_s, u"-subj"_s, u"/CN="_s + name});
}

// A certificate `name`.key/.crt for `commonName`, signed by the authority `by`.
void makeCertificate(const QDir& dir, const QString& name, const QString& commonName, const QString& by)
{
    // Two steps: a new key and signing request for commonName, then issuance by `by`.
    // -CAcreateserial makes the serial file in dir the first time an authority signs.
    openssl(dir, {u"req"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:P-256"_s, u"-nodes"_s,
                  u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".csr"_s, u"-subj"_s,
                  u"/CN="_s + commonName});
    openssl(dir, {u"x509"_s, u"-req"_s, u"-in"_s, name + u".csr"_s, u"-CA"_s, by + u".crt"_s, u"-CAkey"_s,
                  by + u".key"_s, u"-CAcreateserial"_s, u"-out"_s, name + u".crt"_s, u"-days"_s, u"30"_s});
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestStationLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stateComesBackAsSent();
    void refusesStatesNotOfTheLayout_data();
    void refusesStatesNotOfTheLayout();
    void readsWhatStationsSend_data();
    void readsWhatStationsSend();
    void commonNames_data();
    void commonNames();
    void bundleLoadsOnlyWhenItHoldsTogether_data();
    void bundleLoadsOnlyWhenItHoldsTogether();
    void bundleIsWrittenPrivate();

private:
    // Holds every generated key and certificate for the whole run, and the folder is removed when
    // the test object is destroyed.
    QTemporaryDir m_pki;
};

void TestStationLink::initTestCase()
{
    QVERIFY(m_pki.isValid());
    const QDir dir(m_pki.path());
    makeAuthority(dir, u"shop"_s);
    makeAuthority(dir, u"other"_s);
    // foreign07 carries the same common name as com07 but is signed by "other", so only its chain
    // tells them apart. The service certificate's name maps to no station.
    makeCertificate(dir, u"com07"_s, u"com-07"_s, u"shop"_s);
    makeCertificate(dir, u"com08"_s, u"com-08"_s, u"shop"_s);
    makeCertificate(dir, u"foreign07"_s, u"com-07"_s, u"other"_s);
    makeCertificate(dir, u"service"_s, u"brimvale-service"_s, u"shop"_s);
}

void TestStationLink::stateComesBackAsSent()
{
    const StationState sent = sampleState();
    const auto read = StationMessages::readState(StationMessages::state(sent));
    QVERIFY(read);
    QCOMPARE(*read, sent);

    // A default state with only the station and clock set, the shape of a free station.
    StationState free;
    free.station = 54;
    free.now = sent.now;
    const auto readFree = StationMessages::readState(StationMessages::state(free));
    QVERIFY(readFree);
    QCOMPARE(*readFree, free);

    // Freed unpaid: the rental's last figures go with it.
    StationState unpaid = free;
    unpaid.unsettled = true;
    unpaid.minutesUsed = 75;
    unpaid.charge = Money::fromBaht(25);
    const auto readUnpaid = StationMessages::readState(StationMessages::state(unpaid));
    QVERIFY(readUnpaid);
    QCOMPARE(*readUnpaid, unpaid);
}

void TestStationLink::refusesStatesNotOfTheLayout_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("not JSON") << QByteArray("{\"v\":1,");
    QTest::newRow("an array") << QByteArray("[1,2]");
    QTest::newRow("random bytes") << QByteArray("\x01\xff\x7f{{\x00", 6);
    // The rows below each change one field of the valid sample frame, so each one proves that that
    // field alone is enough to refuse it.
    QTest::newRow("another version") << stateWith(u"v"_s, 2);
    QTest::newRow("no version") << stateWith(u"v"_s, QJsonValue::Undefined);
    QTest::newRow("another type") << stateWith(u"type"_s, u"hello"_s);
    QTest::newRow("station of one digit") << stateWith(u"station"_s, u"7"_s);
    QTest::newRow("station 55") << stateWith(u"station"_s, u"55"_s);
    QTest::newRow("station 00") << stateWith(u"station"_s, u"00"_s);
    QTest::newRow("unknown use") << stateWith(u"state"_s, u"busy"_s);
    // The sample is in use, so an empty check-in must be refused.
    QTest::newRow("in use without check-in") << stateWith(u"checkIn"_s, u""_s);
    QTest::newRow("negative charge") << stateWith(u"charge"_s, u"-1"_s);
    QTest::newRow("charge not a number") << stateWith(u"charge"_s, u"abc"_s);
    // The charge travels as a string, so a JSON number is refused even though its value is valid.
    QTest::newRow("charge as a number") << stateWith(u"charge"_s, 20);
    QTest::newRow("fractional minutes") << stateWith(u"minutesUsed"_s, 1.5);
    QTest::newRow("negative booking") << stateWith(u"bookedMinutes"_s, -5);
    QTest::newRow("no grace") << stateWith(u"graceMinutes"_s, 0);
    QTest::newRow("unknown end") << stateWith(u"atEnd"_s, u"reboot"_s);
    QTest::newRow("shop name too long") << stateWith(u"shop"_s, QString(201, u'ก'));
    QTest::newRow("no clock") << stateWith(u"now"_s, QJsonValue::Undefined);
    // The sample is in use, so setting unsettled contradicts its use. The unpaid round trip above
    // shows unsettled is accepted on a free station.
    QTest::newRow("unsettled while in use") << stateWith(u"unsettled"_s, true);
    QTest::newRow("unsettled as text") << stateWith(u"unsettled"_s, u"yes"_s);
    QTest::newRow("clock not a moment") << stateWith(u"now"_s, u"yesterday"_s);
    // The padding alone is MaxMessageBytes characters, so the frame is over the limit whatever the
    // other fields hold.
    QTest::newRow("oversized") << stateWith(u"padding"_s, QString(StationProtocol::MaxMessageBytes, u'x'));
}

void TestStationLink::refusesStatesNotOfTheLayout()
{
    QFETCH(QByteArray, frame);
    QVERIFY(!StationMessages::readState(frame));
}

void TestStationLink::readsWhatStationsSend_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("locked");
    using Kind = StationMessages::StationReport::Kind;
    QTest::newRow("hello") << StationMessages::hello(u"brimvale-station 1.0.0"_s) << true << int(Kind::Hello)
                           << false;
    QTest::newRow("locked") << StationMessages::heartbeat(true) << true << int(Kind::Heartbeat) << true;
    QTest::newRow("unlocked") << StationMessages::heartbeat(false) << true << int(Kind::Heartbeat) << false;
    // readReport reads only what a station sends, so a state frame is refused. When read is false,
    // the kind and locked columns are not checked.
    QTest::newRow("a state from a station") << StationMessages::state(sampleState()) << false << 0 << false;
    QTest::newRow("locked as text") << QByteArray(R"({"v":1,"type":"heartbeat","locked":"yes"})") << false
                                    << 0 << false;
    QTest::newRow("hello too long") << QByteArray(R"({"v":1,"type":"hello","program":")" +
                                                  QByteArray(300, 'x') + "\"}")
                                    << false << 0 << false;
    // An unknown type such as "pay" is refused by readReport.
    QTest::newRow("a payment") << QByteArray(R"({"v":1,"type":"pay","station":"07"})") << false << 0 << false;
}

void TestStationLink::readsWhatStationsSend()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, read);
    const auto report = StationMessages::readReport(frame);
    QCOMPARE(report.has_value(), read);
    if (read) {
        // QTEST compares the value with the named column of the current data row.
        QTEST(int(report->kind), "kind");
        QTEST(report->locked, "locked");
    }
}

void TestStationLink::commonNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("station");
    QTest::newRow("com-07") << u"com-07"_s << 7;
    QTest::newRow("com-54") << u"com-54"_s << 54;
    // Only two-digit names from com-01 to com-54 map to a station. Anything else, including an
    // unpadded or space-padded name, gives 0.
    QTest::newRow("com-55") << u"com-55"_s << 0;
    QTest::newRow("com-00") << u"com-00"_s << 0;
    QTest::newRow("com-7") << u"com-7"_s << 0;
    QTest::newRow("trailing") << u"com-07 "_s << 0;
    QTest::newRow("service") << u"brimvale-service"_s << 0;
}

void TestStationLink::commonNames()
{
    QFETCH(QString, name);
    QTEST(StationProtocol::stationOfCommonName(name), "station");
    QFETCH(int, station);
    // The reverse mapping is checked only for valid stations, because 0 marks a name that was
    // refused.
    if (station)
        QCOMPARE(StationProtocol::stationCommonName(station), name);
}

void TestStationLink::bundleLoadsOnlyWhenItHoldsTogether_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("authority");
    QTest::addColumn<QByteArray>("service");
    QTest::addColumn<int>("station");
    // The service address as JSON. The enrolled row expects this host and port back.
    const QByteArray service = R"({"host":"192.168.1.10","port":48620})";
    QTest::newRow("enrolled") << u"com07"_s << u"com07"_s << u"shop"_s << service << 7;
    // Each column names a file prefix in m_pki, so mixing prefixes pairs a key, a certificate and
    // an authority that do not belong together.
    QTest::newRow("another station's key") << u"com08"_s << u"com07"_s << u"shop"_s << service << 0;
    QTest::newRow("another authority's certificate")
        << u"foreign07"_s << u"foreign07"_s << u"shop"_s << service << 0;
    QTest::newRow("another authority") << u"com07"_s << u"com07"_s << u"other"_s << service << 0;
    QTest::newRow("the service's certificate") << u"service"_s << u"service"_s << u"shop"_s << service << 0;
    QTest::newRow("no address") << u"com07"_s << u"com07"_s << u"shop"_s << QByteArray("{}") << 0;
    QTest::newRow("port out of range")
        << u"com07"_s << u"com07"_s << u"shop"_s << QByteArray(R"({"host":"a","port":70000})") << 0;
    // An empty key name means no key file is written at all.
    QTest::newRow("missing key") << QString() << u"com07"_s << u"shop"_s << service << 0;
}

void TestStationLink::bundleLoadsOnlyWhenItHoldsTogether()
{
    QFETCH(QString, key);
    QFETCH(QString, certificate);
    QFETCH(QString, authority);
    QFETCH(QByteArray, service);
    QFETCH(int, station);
    QTemporaryDir bundle;
    const QDir pki(m_pki.path());
    const QDir dir(bundle.path());
    if (!key.isEmpty())
        writeFile(dir.filePath(QLatin1StringView(StationBundle::KeyFile)),
                  readFile(pki.filePath(key + u".key"_s)));
    writeFile(dir.filePath(QLatin1StringView(StationBundle::CertificateFile)),
              readFile(pki.filePath(certificate + u".crt"_s)));
    writeFile(dir.filePath(QLatin1StringView(StationBundle::AuthorityFile)),
              readFile(pki.filePath(authority + u".crt"_s)));
    writeFile(dir.filePath(QLatin1StringView(StationBundle::ServiceFile)), service);

    QString fault;
    const auto loaded = StationBundle::load(bundle.path(), &fault);
    // A station of 0 in the data means loading must fail.
    QCOMPARE(loaded.has_value(), station != 0);
    if (loaded) {
        QCOMPARE(loaded->station, station);
        QCOMPARE(loaded->host, u"192.168.1.10"_s);
        QCOMPARE(loaded->port, quint16(48620));
    } else {
        QVERIFY(!fault.isEmpty());
        // The fault must be filled in, and must not contain the word found in a PEM private-key
        // header.
        QVERIFY(!fault.contains(u"PRIVATE"_s));
    }
}

void TestStationLink::bundleIsWrittenPrivate()
{
    const QDir pki(m_pki.path());
    StationBundle bundle;
    bundle.host = u"counter.local"_s;
    bundle.port = 5000;
    // Read as EC in PEM form, matching the P-256 keys that openssl made above.
    bundle.key = QSslKey(readFile(pki.filePath(u"com07.key"_s)), QSsl::Ec, QSsl::Pem);
    bundle.certificate = QSslCertificate(readFile(pki.filePath(u"com07.crt"_s)));
    bundle.authority = QSslCertificate(readFile(pki.filePath(u"shop.crt"_s)));
    QTemporaryDir parent;
    // This "bundle" subfolder is not created here, so write is given a path that does not exist
    // yet.
    const QString folder = parent.filePath(u"bundle"_s);
    QString fault;
    QVERIFY2(bundle.write(folder, &fault), qPrintable(fault));
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Qt reports the current user's rights as both Owner and User flags. Masking those out leaves
    // only group and other bits, and any one of them fails the comparison.
    QCOMPARE(QFile::permissions(folder) & ~(owner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                            QFileDevice::WriteUser | QFileDevice::ExeUser),
             QFileDevice::Permissions());
    for (const char* name : {StationBundle::KeyFile, StationBundle::CertificateFile,
                             StationBundle::AuthorityFile, StationBundle::ServiceFile}) {
        const auto permissions = QFile::permissions(QDir(folder).filePath(QLatin1StringView(name)));
        // The files may carry only the owner's read and write bits, with no execute bit.
        QCOMPARE(permissions & ~(owner | QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
    }
    const auto loaded = StationBundle::load(folder, &fault);
    QVERIFY2(loaded, qPrintable(fault));
    // bundle.station was never set, so 7 can only have come from the certificate's common name
    // com-07.
    QCOMPARE(loaded->station, 7);
    QCOMPARE(loaded->host, u"counter.local"_s);
}

// A core application is enough here, since no widgets are created.
QTEST_GUILESS_MAIN(TestStationLink)
#include "tst_stationlink.moc"
