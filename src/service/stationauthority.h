#pragma once

#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

#include <memory>
#include <optional>

// The shop's own certificate authority: it vouches for the station service and for each enrolled
// station. Its key and certificate live in a folder of the counter's (shop-ca.key, 0600, never
// copied out; shop-ca.crt). All the cryptography is libcrypto's.
class StationAuthority
{
public:
    static constexpr auto KeyFile = "shop-ca.key";
    static constexpr auto CertificateFile = "shop-ca.crt";

    // A key with a certificate it issued.
    struct Issued {
        QSslKey key;
        QSslCertificate certificate;
    };

    ~StationAuthority();
    StationAuthority(StationAuthority&&) noexcept;
    StationAuthority& operator=(StationAuthority&&) noexcept;

    // The authority kept in `folder`, made there first when it holds none. Nothing, with `fault`
    // saying why (no secrets), when its files can't be read or written or don't belong together.
    static std::optional<StationAuthority> openOrCreate(const QString& folder, QString* fault = nullptr);

    QSslCertificate certificate() const;

    // A new key and a certificate for the station service that names `host` (a name or an IP
    // address) as its subject alternative name, so a station's usual host name check passes.
    std::optional<Issued> issueService(const QString& host, const QDateTime& from,
                                       const QDateTime& until) const;
    // A new key and a certificate with the common name "com-NN" of the station.
    std::optional<Issued> issueStation(int station, const QDateTime& from, const QDateTime& until) const;

    // The SHA-256 fingerprint of a certificate in lower-case hex: how enrolment knows it.
    static QString fingerprint(const QSslCertificate& certificate);
    // Whether `authority` signed the certificate and its validity covers `atUtc`.
    static bool vouches(const QSslCertificate& authority, const QSslCertificate& certificate,
                        const QDateTime& atUtc);
    // Whether the certificate names `host` among its subject alternative names.
    static bool names(const QSslCertificate& certificate, const QString& host);

private:
    struct Keys;
    explicit StationAuthority(std::unique_ptr<Keys> keys);
    std::unique_ptr<Keys> m_keys;
};
