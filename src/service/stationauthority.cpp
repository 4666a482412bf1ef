/*
 * Keeps the shop's certificate authority as a P-256 key and a self-signed certificate in two PEM
 * files, and uses OpenSSL to issue from it a server certificate for the station service and client
 * certificates for stations. openOrCreate either loads the pair, requiring the key to match the
 * certificate, or generates both and writes them. The object it returns owns them through Keys,
 * and every issue call signs with them. Each issued certificate gets its own fresh key and a
 * random positive serial. The static helpers check fingerprints, names and issuance on
 * QSslCertificate values by converting them through PEM.
 */
#include "service/stationauthority.h"

#include "link/stationprotocol.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A single deleter for every OpenSSL type held in a unique_ptr here, chosen by overload.
struct Free {
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(BIGNUM* number) const { BN_free(number); }
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};
using Bio = std::unique_ptr<BIO, Free>;
using X509Ptr = std::unique_ptr<X509, Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;

// The largest size accepted when the authority's files are read back.
constexpr qint64 LargestFile = 64 * 1024;
// The authority outlives what it signs: enrolment asks for 10 years for the service certificate
// and 3 for stations.
constexpr int AuthorityYears = 20;

QByteArray bioBytes(BIO* bio)
{
    char* data = nullptr;
    // The bytes stay owned by the BIO, and QByteArray copies them before the caller's Bio frees
    // it.
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}

QByteArray keyPem(EVP_PKEY* key)
{
    const Bio bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase, so the PEM holds the key unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    return bioBytes(bio.get());
}

QByteArray certificatePem(X509* certificate)
{
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1)
        return {};
    return bioBytes(bio.get());
}

KeyPtr readKey(const QByteArray& pem)
{
    // The read-only buffer borrows pem, which outlives the BIO, and a parse failure gives a null
    // pointer.
    const Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return KeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

X509Ptr readCertificate(const QByteArray& pem)
{
    const Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return X509Ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

bool addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // Setting the issuer is what lets extensions such as keyid:always take the authority's key
    // identifier; for the self-signed authority the certificate is its own issuer.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    const std::unique_ptr<X509_EXTENSION, Free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // The extension is appended last; X509_add_ext copies it, and this copy is freed on return.
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

// A certificate for `key` named `commonName`, valid from `from` until `until`, with a random serial
// number; still to be extended and signed.
X509Ptr newCertificate(EVP_PKEY* key, const QString& commonName, const QDateTime& from,
                       const QDateTime& until)
{
    X509Ptr certificate(X509_new());
    unsigned char serial[16];
    // A version value of 2 means X.509 v3, the version that carries extensions.
    if (!certificate || X509_set_version(certificate.get(), 2) != 1 || RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    // Clearing the top bit keeps the DER integer positive, which leaves 127 random bits.
    serial[0] &= 0x7f; // a positive number
    const std::unique_ptr<BIGNUM, Free> number(BN_bin2bn(serial, sizeof serial, nullptr));
    const QByteArray name = commonName.toUtf8();
    X509_NAME* subject = X509_get_subject_name(certificate.get());
    // Any failed step returns null, and the certificate and number are freed by their owners.
    if (!number || !BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate.get())) ||
        !ASN1_TIME_set(X509_getm_notBefore(certificate.get()), time_t(from.toSecsSinceEpoch())) ||
        !ASN1_TIME_set(X509_getm_notAfter(certificate.get()), time_t(until.toSecsSinceEpoch())) ||
        X509_set_pubkey(certificate.get(), key) != 1 ||
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(name.constData()), int(name.size()),
                                   -1, 0) != 1)
        return nullptr;
    return certificate;
}

bool fail(QString* fault, const QString& text)
{
    // Always returns false, so callers can return its result directly.
    if (fault)
        *fault = text;
    return false;
}

bool writeFile(const QString& path, const QByteArray& bytes, bool secret, QString* fault)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(fault, u"can't write %1: %2"_s.arg(path, file.errorString()));
    // Only the authority's key is secret, and certificates are also readable by group and others.
    file.setPermissions(secret ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                               : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ReadOther);
    if (file.write(bytes) != bytes.size() || !file.commit())
        return fail(fault, u"can't write %1: %2"_s.arg(path, file.errorString()));
    return true;
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > LargestFile)
        return std::nullopt;
    return file.readAll();
}

} // namespace

// Holds the authority's private key and certificate; every StationAuthority owns one through
// m_keys.
struct StationAuthority::Keys {
    KeyPtr key;
    X509Ptr certificate;
};

StationAuthority::StationAuthority(std::unique_ptr<Keys> keys) : m_keys(std::move(keys)) {}
StationAuthority::~StationAuthority() = default;
// Ownership of Keys only moves, and the members of a moved-from authority must not be called.
StationAuthority::StationAuthority(StationAuthority&&) noexcept = default;
StationAuthority& StationAuthority::operator=(StationAuthority&&) noexcept = default;

std::optional<StationAuthority> StationAuthority::openOrCreate(const QString& folder, QString* fault)
{
    const QDir dir(folder);
    const QString keyPath = dir.filePath(QLatin1StringView(KeyFile));
    const QString certificatePath = dir.filePath(QLatin1StringView(CertificateFile));
    auto keys = std::make_unique<Keys>();
    // Either file being present means an authority exists, so both are then required and must
    // match, rather than a new pair being written over half of an old one.
    if (QFile::exists(keyPath) || QFile::exists(certificatePath)) {
        const auto key = readFile(keyPath);
        const auto certificate = readFile(certificatePath);
        keys->key = key ? readKey(*key) : nullptr;
        keys->certificate = certificate ? readCertificate(*certificate) : nullptr;
        if (!keys->key || !keys->certificate ||
            X509_check_private_key(keys->certificate.get(), keys->key.get()) != 1) {
            fail(fault, u"the shop's authority in %1 is unreadable or its key is not its certificate's"_s.arg(
                            folder));
            return std::nullopt;
        }
        return StationAuthority(std::move(keys));
    }

    // A fresh authority: a P-256 key and a self-signed certificate valid from an hour ago for
    // AuthorityYears.
    keys->key = KeyPtr(EVP_EC_gen("P-256"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (keys->key)
        keys->certificate = newCertificate(keys->key.get(), u"Brimvale shop authority"_s, now.addSecs(-3600),
                                           now.addYears(AuthorityYears));
    X509* certificate = keys->certificate.get();
    // pathlen:0 lets it sign end certificates but no intermediate authority, and its key usage is
    // limited to signing certificates and CRLs; the subject key identifier is what issued
    // certificates' keyid:always refers to.
    if (!certificate || X509_set_issuer_name(certificate, X509_get_subject_name(certificate)) != 1 ||
        !addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
        !addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !addExtension(certificate, certificate, NID_subject_key_identifier, "hash") ||
        X509_sign(certificate, keys->key.get(), EVP_sha256()) == 0) {
        fail(fault, u"can't make the shop's authority"_s);
        return std::nullopt;
    }
    // The key is written before the certificate; if the second write fails, only the key file
    // remains, and the next openOrCreate reports the pair unreadable instead of making a new one.
    if (!QDir().mkpath(folder) || !writeFile(keyPath, keyPem(keys->key.get()), true, fault) ||
        !writeFile(certificatePath, certificatePem(certificate), false, fault))
        return std::nullopt;
    return StationAuthority(std::move(keys));
}

QSslCertificate StationAuthority::certificate() const
{
    // Converted through PEM on each call, so the caller gets a QSslCertificate apart from the
    // OpenSSL object.
    return QSslCertificate(certificatePem(m_keys->certificate.get()), QSsl::Pem);
}

namespace {

std::optional<StationAuthority::Issued> issue(EVP_PKEY* authorityKey, X509* authority,
                                              const QString& commonName, const QDateTime& from,
                                              const QDateTime& until,
                                              const QList<std::pair<int, QByteArray>>& extensions)
{
    // Every issued certificate gets its own new P-256 key, returned in PEM beside the certificate.
    const KeyPtr key(EVP_EC_gen("P-256"));
    if (!key)
        return std::nullopt;
    const X509Ptr certificate = newCertificate(key.get(), commonName, from, until);
    // The issuer name is the authority's subject, CA:FALSE keeps the leaf from acting as an
    // authority, and keyid:always fails unless the authority carries a subject key identifier.
    if (!certificate || X509_set_issuer_name(certificate.get(), X509_get_subject_name(authority)) != 1 ||
        !addExtension(certificate.get(), authority, NID_basic_constraints, "critical,CA:FALSE") ||
        !addExtension(certificate.get(), authority, NID_authority_key_identifier, "keyid:always"))
        return std::nullopt;
    // The caller's extensions follow the common ones, in the caller's order, and any failure drops
    // the whole certificate.
    for (const auto& [nid, value] : extensions) {
        if (!addExtension(certificate.get(), authority, nid, value.constData()))
            return std::nullopt;
    }
    if (X509_sign(certificate.get(), authorityKey, EVP_sha256()) == 0)
        return std::nullopt;
    StationAuthority::Issued issued{QSslKey(keyPem(key.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey),
                                    QSslCertificate(certificatePem(certificate.get()), QSsl::Pem)};
    // The PEM is parsed back into Qt types, and a null result from either counts as failure.
    if (issued.key.isNull() || issued.certificate.isNull())
        return std::nullopt;
    return issued;
}

} // namespace

std::optional<StationAuthority::Issued>
StationAuthority::issueService(const QString& host, const QDateTime& from, const QDateTime& until) const
{
    const bool isAddress = !QHostAddress(host).isNull();
    const QByteArray alternative = (isAddress ? "IP:" : "DNS:") + host.toUtf8();
    // A name with a comma would add names of its own to the extension.
    if (host.isEmpty() || host.contains(u',') || host.size() > 253)
        return std::nullopt;
    // The common name is the same for every service certificate, the host is carried only in the
    // alternative name, and the extended usage allows server authentication only.
    return issue(m_keys->key.get(), m_keys->certificate.get(), u"brimvale-stations"_s, from, until,
                 {{NID_subject_alt_name, alternative},
                  {NID_key_usage, "critical,digitalSignature"},
                  {NID_ext_key_usage, "serverAuth"}});
}

std::optional<StationAuthority::Issued> StationAuthority::issueStation(int station, const QDateTime& from,
                                                                       const QDateTime& until) const
{
    // Refuses a number whose common name doesn't map back to the same number, so every issued name
    // reads back as its own station.
    if (StationProtocol::stationOfCommonName(StationProtocol::stationCommonName(station)) != station)
        return std::nullopt;
    // Station certificates carry no alternative name, and their extended usage allows client
    // authentication only.
    return issue(m_keys->key.get(), m_keys->certificate.get(), StationProtocol::stationCommonName(station),
                 from, until,
                 {{NID_key_usage, "critical,digitalSignature"}, {NID_ext_key_usage, "clientAuth"}});
}

QString StationAuthority::fingerprint(const QSslCertificate& certificate)
{
    // The SHA-256 digest of the certificate's DER form as 64 lowercase hex characters, the form
    // both the bundle pin and the enrolment record use.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
}

bool StationAuthority::names(const QSslCertificate& certificate, const QString& host)
{
    const auto alternatives = certificate.subjectAlternativeNames();
    // Entries are matched exactly as DNS or IP entries, the common name is not consulted, and no
    // wildcard matching is done.
    return alternatives.contains(QSsl::DnsEntry, host) || alternatives.contains(QSsl::IpAddressEntry, host);
}

bool StationAuthority::vouches(const QSslCertificate& authority, const QSslCertificate& certificate,
                               const QDateTime& atUtc)
{
    // Both certificates are converted through PEM into OpenSSL objects, and a failed parse makes
    // the result false.
    const X509Ptr signer = readCertificate(authority.toPem());
    const X509Ptr signee = readCertificate(certificate.toPem());
    EVP_PKEY* signerKey = signer ? X509_get0_pubkey(signer.get()) : nullptr;
    // X509_check_issued compares the issuer name and key identifiers, X509_verify checks the
    // signature, and atUtc must then lie within the certificate's validity with both ends
    // included; the authority's own dates are not compared.
    return signerKey && signee && X509_check_issued(signer.get(), signee.get()) == X509_V_OK &&
           X509_verify(signee.get(), signerKey) == 1 && certificate.effectiveDate() <= atUtc &&
           atUtc <= certificate.expiryDate();
}
