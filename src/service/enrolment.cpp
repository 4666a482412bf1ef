/*
 * Enrols and unenrols the shop's stations. Enrolment checks the station number, opens or makes the
 * shop's authority in the authority folder, and reissues the station service's key and certificate
 * there when they are missing, name another address, come from another authority or expire within
 * a year. It then issues the station a certificate, writes a bundle that pins the service
 * certificate's fingerprint, and records the enrolment. The other functions give the operator's
 * texts, the service address and the revocation of a station. Refusal runs before anything is
 * written, and the bundle is written before the record.
 */
#include "service/enrolment.h"

#include "service/stationauthority.h"

#include "base/stations.h"
#include "domain/stationboard.h"
#include "domain/stationenrolments.h"
#include "domain/stationlinksettings.h"
#include "link/stationbundle.h"
#include "store/datalocation.h"
#include "store/engine.h"
#include "store/privatefiles.h"
#include "store/serveraddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace Enrolment {

namespace {

// The number of years a service certificate is issued for; enrol reissues it once less than a year
// of validity remains.
constexpr int ServiceYears = 10;

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file and one over 64 KiB both read as nothing, so an oversized file
    // is never parsed.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return std::nullopt;
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes a temporary file and renames it over path only on commit, so a failed write
    // leaves any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Owner-only permissions, because one of the files written here is the service's private key.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write skips commit through the &&, and the uncommitted temporary file is discarded
    // when file goes out of scope.
    return file.write(bytes) == bytes.size() && file.commit();
}

Outcome failed(const QString& message)
{
    return {false, message};
}

} // namespace

QString authorityFolder(const QString& database)
{
    // A PostgreSQL database keeps the authority beside DataLocation::userDatabase(), and any other
    // engine keeps it beside the database file itself.
    if (EngineOf(database) == Engine::PostgreSQL)
        return QFileInfo(DataLocation::userDatabase()).absolutePath();
    return QFileInfo(database).absolutePath();
}

std::optional<ServiceIdentity> loadServiceIdentity(const QString& folder, QString* fault)
{
    const QDir dir(folder);
    const auto key = readFile(dir.filePath(QLatin1StringView(ServiceKeyFile)));
    const auto certificate = readFile(dir.filePath(QLatin1StringView(ServiceCertificateFile)));
    const auto authority = readFile(dir.filePath(QLatin1StringView(StationAuthority::CertificateFile)));
    // A failure to read any one of the three files is reported as no certificate at all.
    if (!key || !certificate || !authority) {
        if (fault)
            *fault = u"no station service certificate in %1"_s.arg(folder);
        return std::nullopt;
    }
    // The key must be EC in PEM form, and a key of another type or bad PEM gives a null object,
    // which the next check catches.
    ServiceIdentity identity{QSslKey(*key, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey),
                             QSslCertificate(*certificate, QSsl::Pem),
                             QSslCertificate(*authority, QSsl::Pem)};
    if (identity.key.isNull() || identity.certificate.isNull() || identity.authority.isNull()) {
        if (fault)
            *fault = u"the station service's certificate in %1 is unreadable"_s.arg(folder);
        return std::nullopt;
    }
    return identity;
}

QString serviceAddress(Connection& db)
{
    const QString address = LoadStationLinkSettings(db).address;
    // An empty address setting falls back to this machine's host name, which issueService then
    // writes as a DNS name.
    return address.isEmpty() ? QHostInfo::localHostName() : address;
}

std::optional<QString> refusal(Connection& db, int station)
{
    // Two checks, in order: the fixed range 1 to MaxCount, then the shop's configured count; for
    // example, with a count of 12, station 13 is refused by the second check even where MaxCount
    // is higher.
    if (station < 1 || station > Stations::MaxCount)
        return u"หมายเลขเครื่องต้องอยู่ระหว่าง 01 ถึง %1"_s.arg(Stations::MaxCount);
    // A station the board does not show could never be checked in.
    if (const int count = ReadStationCount(db); station > count)
        return u"ร้านนี้มีเครื่อง %1 เครื่อง หมายเลขเครื่องต้องอยู่ระหว่าง 01 ถึง %2\n"
               u"เพิ่มจำนวนเครื่องในหน้าตั้งค่าก่อน แล้วจึงลงทะเบียนเครื่อง %3"_s.arg(count)
                   .arg(Stations::number(count), Stations::boardText(station));
    return std::nullopt;
}

Outcome enrol(Connection& db, const QString& folder, int station, const QString& bundleFolder,
              const QDateTime& now)
{
    // A refused number stops enrolment before any folder or file is made.
    if (const auto refused = refusal(db, station))
        return failed(*refused);
    if (!PrivateFiles::makeFolder(folder))
        return failed(u"สร้างโฟลเดอร์ %1 ไม่ได้"_s.arg(folder));
    QString fault;
    // The fault text goes only to the log, and the operator sees the message naming the folder.
    const auto authority = StationAuthority::openOrCreate(folder, &fault);
    if (!authority) {
        qWarning("enrolment: %s", qPrintable(fault));
        return failed(u"ใช้ใบรับรองของร้านใน %1 ไม่ได้"_s.arg(folder));
    }
    const QString host = serviceAddress(db);
    // Both certificates start an hour back, so a peer whose clock runs up to an hour behind still
    // finds them in force.
    const QDateTime from = now.toUTC().addSecs(-3600);
    const auto identity = loadServiceIdentity(folder);
    if (!identity || !StationAuthority::names(identity->certificate, host) ||
        identity->authority != authority->certificate() ||
        identity->certificate.expiryDate() < now.toUTC().addYears(1)) {
        // The new certificate is valid for ServiceYears from now and overwrites the key and
        // certificate files in place.
        const auto service = authority->issueService(host, from, now.toUTC().addYears(ServiceYears));
        const QDir dir(folder);
        if (!service || !writeFile(dir.filePath(QLatin1StringView(ServiceKeyFile)), service->key.toPem()) ||
            !writeFile(dir.filePath(QLatin1StringView(ServiceCertificateFile)), service->certificate.toPem()))
            return failed(u"ออกใบรับรองของบริการเครื่องลูกไม่ได้"_s);
    }
    // The station takes only this certificate for the service, pinned in its bundle.
    const auto serving = loadServiceIdentity(folder, &fault);
    // The identity is reloaded from disk rather than taken from the issue result, so the pin is
    // computed from the files as written, and a certificate kept from an earlier enrolment is
    // pinned the same way.
    if (!serving) {
        qWarning("enrolment: %s", qPrintable(fault));
        return failed(u"ออกใบรับรองของบริการเครื่องลูกไม่ได้"_s);
    }
    // StationYears (3) makes the station's certificate expire well before the service's, which
    // runs for 10 years.
    const auto issued = authority->issueStation(station, from, now.toUTC().addYears(StationYears));
    if (!issued)
        return failed(u"ออกใบรับรองของเครื่องไม่ได้"_s);
    StationBundle bundle;
    bundle.station = station;
    bundle.host = host;
    // The settings are read a second time for the port, so address and port come from separate
    // reads.
    bundle.port = LoadStationLinkSettings(db).port;
    bundle.key = issued->key;
    bundle.certificate = issued->certificate;
    bundle.authority = authority->certificate();
    bundle.servicePin = StationBundle::fingerprint(serving->certificate);
    // The bundle is written before the enrolment is recorded, so a failed write leaves no record
    // for a station that has no bundle.
    if (!bundle.write(bundleFolder, &fault)) {
        qWarning("enrolment: %s", qPrintable(fault));
        return failed(u"เขียนชุดไฟล์ของเครื่องลงใน %1 ไม่ได้"_s.arg(bundleFolder));
    }
    // The record keeps the station's two-digit number, the SHA-256 fingerprint of its new
    // certificate and the absolute path of the bundle.
    StationEnrolments::enrol(db, Stations::number(station),
                             StationAuthority::fingerprint(issued->certificate), now,
                             QDir(bundleFolder).absolutePath());
    return {true, u"ลงทะเบียนเครื่อง %1 แล้ว คัดลอกโฟลเดอร์ %2 ไปไว้ที่เครื่องนั้น"_s.arg(
                      Stations::boardText(station), QDir(bundleFolder).absolutePath())};
}

QString takenUp(const QString& database)
{
    // A file database gets one message; a PostgreSQL database gets another that names its server
    // as ServerAddress::display shows it.
    if (EngineOf(database) != Engine::PostgreSQL)
        return u"โปรแกรมที่เคาน์เตอร์ที่เปิดอยู่รับเครื่องนี้ภายในไม่กี่วินาที ไม่ต้องปิดแล้วเปิดใหม่"_s;
    return u"บริการเครื่องลูกที่ทำงานบนเครื่องนี้ด้วยบัญชีผู้ใช้นี้รับเครื่องนี้ภายในไม่กี่วินาที"
           u" ถ้ายังไม่ได้เริ่ม ให้เริ่มด้วยคำสั่ง brimvale --serve-stations --database %1"_s.arg(
               ServerAddress::display(database));
}

QStringList nextSteps(int station, const QString& bundleFolder)
{
    // Only the folder's last path component appears in the copy step, so it reads the same
    // wherever the parent folder is.
    const QString name = QDir(bundleFolder).dirName();
    return {
        u"1. ที่เครื่อง %1 ติดตั้งโปรแกรมล็อกเครื่อง: sudo apt-get install ./brimvale-station_*_amd64.deb"_s.arg(
            Stations::boardText(station)),
        u"2. คัดลอกชุดลงทะเบียนจากโฟลเดอร์ %1: sudo install -m 0600 -o brimvale-station -g brimvale-station "
        u"%1/* /etc/brimvale-station/"_s.arg(name),
        u"3. เริ่มการล็อก: sudo systemctl enable --now brimvale-station แล้วเครื่องจะเชื่อมต่อกับเคาน์เตอร์ภายในไม่กี่วินาที"_s};
}

Outcome forget(Connection& db, int station, const QDateTime& now)
{
    // This is the same range check as refusal's first, but the shop's station count isn't
    // consulted, so a station above the current count can still be forgotten.
    if (station < 1 || station > Stations::MaxCount)
        return failed(u"หมายเลขเครื่องต้องอยู่ระหว่าง 01 ถึง %1"_s.arg(Stations::MaxCount));
    // A zero from StationEnrolments::forget means nothing was revoked, which is reported as the
    // station not being enrolled.
    if (StationEnrolments::forget(db, Stations::number(station), now) == 0)
        return failed(u"เครื่อง %1 ไม่ได้ลงทะเบียนไว้"_s.arg(Stations::boardText(station)));
    return {true, u"ยกเลิกการลงทะเบียนเครื่อง %1 แล้ว"_s.arg(Stations::boardText(station))};
}

} // namespace Enrolment
