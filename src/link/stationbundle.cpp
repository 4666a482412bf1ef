/*
 * Loads, checks and saves a station's TLS identity folder, and answers the questions a connection
 * asks of it. load reads four small files and parses the key and certificates through both Qt and
 * OpenSSL. It then checks that key and certificate match, that the authority signed and issued the
 * certificate, that its common name names a station, and that the service address and optional pin
 * are well formed. write stores the same four files owner-only, clientConfiguration builds the TLS
 * setup from the fields, and pinned and passable compare peer certificates with servicePin by
 * SHA-256 fingerprint.
 */
#include "link/stationbundle.h"

#include "link/stationprotocol.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSsl>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file above 64 KiB is refused unread, so it never reaches the PEM and JSON parsers.
constexpr qint64 LargestFile = 64 * 1024;
constexpr auto PinKey = "serviceSha256"_L1;

// With these deleters each OpenSSL object is freed when its unique_ptr leaves scope, on every
// early return of load and passable.
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;

Bio memoryBio(const QByteArray& pem)
{
    return Bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
}

X509Ptr x509Of(const QSslCertificate& certificate)
{
    // The memory BIO reads the bytes in place: they must outlive it.
    const QByteArray pem = certificate.toPem();
    const Bio bio = memoryBio(pem);
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The key is parsed a second time with OpenSSL, for X509_check_private_key in load.
KeyPtr keyOf(const QByteArray& pem)
{
    const Bio bio = memoryBio(pem);
    return KeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

std::optional<QByteArray> readSmallFile(const QString& path)
{
    QFile file(path);
    // A missing, unreadable or oversized file all give nullopt, and load reports each of them as a
    // missing file.
    if (!file.open(QIODevice::ReadOnly) || file.size() > LargestFile)
        return std::nullopt;
    return file.readAll();
}

// Always false, so callers can write return fail(...); when fault is null the text is dropped.
bool fail(QString* fault, const QString& text)
{
    if (fault)
        *fault = text;
    return false;
}

bool writePrivate(const QString& path, const QByteArray& bytes, QString* fault)
{
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(fault, u"can't write %1: %2"_s.arg(path, file.errorString()));
    // Owner read and write only, the 0600 the header promises, set before any bytes are written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(fault, u"can't write %1: %2"_s.arg(path, file.errorString()));
    return true;
}

} // namespace

std::optional<StationBundle> StationBundle::load(const QString& folder, QString* fault)
{
    const QDir dir(folder);
    const auto keyPem = readSmallFile(dir.filePath(QLatin1StringView(KeyFile)));
    const auto certificatePem = readSmallFile(dir.filePath(QLatin1StringView(CertificateFile)));
    const auto authorityPem = readSmallFile(dir.filePath(QLatin1StringView(AuthorityFile)));
    const auto service = readSmallFile(dir.filePath(QLatin1StringView(ServiceFile)));
    if (!keyPem || !certificatePem || !authorityPem || !service) {
        fail(fault, u"the bundle in %1 is missing a file"_s.arg(folder));
        return std::nullopt;
    }

    StationBundle bundle;
    // The bundle does not record the key's algorithm, so EC is tried first and RSA only when that
    // gives a null key.
    bundle.key = QSslKey(*keyPem, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    if (bundle.key.isNull())
        bundle.key = QSslKey(*keyPem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    bundle.certificate = QSslCertificate(*certificatePem, QSsl::Pem);
    bundle.authority = QSslCertificate(*authorityPem, QSsl::Pem);
    const X509Ptr certificate = x509Of(bundle.certificate);
    const X509Ptr authority = x509Of(bundle.authority);
    const KeyPtr key = keyOf(*keyPem);
    // Both the Qt parse and the OpenSSL parse must succeed, and a failure of either gives the same
    // message.
    if (bundle.key.isNull() || !certificate || !authority || !key) {
        fail(fault, u"the bundle in %1 holds an unreadable key or certificate"_s.arg(folder));
        return std::nullopt;
    }
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        fail(fault, u"the station's key is not its certificate's"_s);
        return std::nullopt;
    }
    // X509_verify proves the authority's key signed the certificate, and X509_check_issued checks
    // that issuer and subject fit; both must pass.
    EVP_PKEY* authorityKey = X509_get0_pubkey(authority.get());
    if (!authorityKey || X509_verify(certificate.get(), authorityKey) != 1 ||
        X509_check_issued(authority.get(), certificate.get()) != X509_V_OK) {
        fail(fault, u"the station's certificate is not the shop authority's"_s);
        return std::nullopt;
    }
    const QStringList names = bundle.certificate.subjectInfo(QSslCertificate::CommonName);
    // Exactly one common name is accepted. None or several leave station 0, as does any name
    // stationOfCommonName rejects, and station 0 is refused below.
    bundle.station = names.size() == 1 ? StationProtocol::stationOfCommonName(names.first()) : 0;
    if (bundle.station == 0) {
        fail(fault, u"the station's certificate names no station"_s);
        return std::nullopt;
    }

    // Malformed JSON gives an empty object, which then fails the host check below without a parse
    // error of its own.
    const QJsonObject where = QJsonDocument::fromJson(*service).object();
    bundle.host = where.value("host"_L1).toString();
    const int port = where.value("port"_L1).toInt();
    // 253 is the longest a DNS host name may be; a missing or non-number port reads as 0 and fails
    // too.
    if (bundle.host.isEmpty() || bundle.host.size() > 253 || port < 1 || port > 65535) {
        fail(fault, u"the bundle in %1 names no service address"_s.arg(folder));
        return std::nullopt;
    }
    bundle.port = static_cast<quint16>(port);
    bundle.servicePin = where.value(PinKey).toString();
    static const QRegularExpression Sha256(u"^[0-9a-f]{64}$"_s);
    // A pin key that is present must be exactly 64 lowercase hex characters, the form fingerprint
    // writes. When it is absent servicePin stays empty and no pinning applies.
    if (where.contains(PinKey) && !Sha256.match(bundle.servicePin).hasMatch()) {
        fail(fault, u"the bundle in %1 pins no readable service certificate"_s.arg(folder));
        return std::nullopt;
    }
    return bundle;
}

bool StationBundle::write(const QString& folder, QString* fault) const
{
    // mkpath also succeeds when the folder already exists, and the folder's mode is then narrowed
    // to 0700 before the files go in.
    if (!QDir().mkpath(folder))
        return fail(fault, u"can't make %1"_s.arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir dir(folder);
    QJsonObject where{{u"host"_s, host}, {u"port"_s, port}};
    if (!servicePin.isEmpty())
        where.insert(PinKey, servicePin);
    // The files are written in this order and the chain stops at the first failure, with fault set
    // by that write; files written before it stay on disk.
    return writePrivate(dir.filePath(QLatin1StringView(KeyFile)), key.toPem(), fault) &&
           writePrivate(dir.filePath(QLatin1StringView(CertificateFile)), certificate.toPem(), fault) &&
           writePrivate(dir.filePath(QLatin1StringView(AuthorityFile)), authority.toPem(), fault) &&
           writePrivate(dir.filePath(QLatin1StringView(ServiceFile)), QJsonDocument(where).toJson(), fault);
}

QSslConfiguration StationBundle::clientConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The CA list is replaced, not added to, so the service is verified against the bundle's
    // authority alone.
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setCaCertificates({authority});
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

QString StationBundle::fingerprint(const QSslCertificate& certificate)
{
    // Lowercase hex of the SHA-256 digest, 64 characters, the form load's pattern demands.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

bool StationBundle::pinned(const QSslCertificate& certificate) const
{
    // A null certificate never matches a pin.
    return servicePin.isEmpty() || (!certificate.isNull() && fingerprint(certificate) == servicePin);
}

bool StationBundle::passable(const QList<QSslError>& errors) const
{
    // Without a pin no error passes, and an empty list has nothing to let pass.
    if (servicePin.isEmpty() || errors.isEmpty())
        return false;
    QSslCertificate service;
    for (const QSslError& error : errors) {
        const QSslCertificate& certificate = error.certificate();
        if (certificate.isNull())
            return false;
        const bool isService = fingerprint(certificate) == servicePin;
        // The authority was made on the same day as the service's certificate: it is as far from a
        // wrong clock as that one. Out of its dates it is no longer taken as the trusted root, but
        // found in the chain the service sent: only the very same certificate is let pass.
        const bool isAuthority = certificate == authority;
        const bool dates = error.error() == QSslError::CertificateNotYetValid ||
                           error.error() == QSslError::CertificateExpired;
        const bool untrustedRoot = error.error() == QSslError::SelfSignedCertificateInChain;
        // Each error must be a date error on the pinned certificate, or a date or untrusted-root
        // error on the authority itself. Any other error, or an error on any other certificate,
        // refuses the whole list.
        if (isService && dates)
            service = certificate;
        else if (!(isAuthority && (dates || untrustedRoot)))
            return false;
    }
    // A list of authority errors alone is refused: the pinned certificate must itself be among the
    // date errors.
    if (service.isNull())
        return false;
    // Whatever the chain the service sent: the pinned certificate itself must be the authority's.
    const X509Ptr leaf = x509Of(service);
    const X509Ptr root = x509Of(authority);
    EVP_PKEY* authorityKey = root ? X509_get0_pubkey(root.get()) : nullptr;
    return leaf && authorityKey && X509_verify(leaf.get(), authorityKey) == 1 &&
           X509_check_issued(root.get(), leaf.get()) == X509_V_OK;
}
