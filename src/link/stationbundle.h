#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslKey>
#include <QString>

#include <optional>

// What a station needs to prove itself to the shop's station service and to know it: its key and
// certificate, the shop's authority and where the service listens. Enrolment writes it into a folder
// that the station keeps readable by its own user only.
class StationBundle
{
public:
    static constexpr auto KeyFile = "station.key";
    static constexpr auto CertificateFile = "station.crt";
    static constexpr auto AuthorityFile = "shop-ca.crt";
    static constexpr auto ServiceFile = "service.json";

    int station = 0;
    QString host;
    quint16 port = 0;
    QSslKey key;
    QSslCertificate certificate;
    QSslCertificate authority;
    // The SHA-256 fingerprint (hex) of the service's own certificate, written at enrolment: only
    // that certificate is taken, and then its validity dates are not read by this PC's clock, which
    // may be years off. Empty in a bundle from before pinning: any certificate of the authority
    // naming the host is taken, its dates checked as usual.
    QString servicePin;

    // The bundle in `folder` when its files are all there, its key is the certificate's, the
    // certificate is the shop authority's and names a station; otherwise nothing, and `fault` says
    // what is wrong (for the log; nothing secret).
    static std::optional<StationBundle> load(const QString& folder, QString* fault = nullptr);
    // Writes the bundle into `folder` (made if missing), the folder 0700 and every file 0600.
    bool write(const QString& folder, QString* fault = nullptr) const;

    // TLS for talking to the service: this station's certificate, and only a service certificate
    // of the shop's authority naming the bundle's host is taken.
    QSslConfiguration clientConfiguration() const;
    // Whether `certificate` is the pinned one; true for any without a pin.
    bool pinned(const QSslCertificate& certificate) const;
    // The errors of a handshake that may be let pass: only the validity dates of the pinned service
    // certificate, itself signed by the bundle's authority (and of that authority), as this PC's
    // clock counts for nothing. False for anything else, and for every error without a pin.
    bool passable(const QList<QSslError>& errors) const;
    // The fingerprint a pin is written as.
    static QString fingerprint(const QSslCertificate& certificate);
};
