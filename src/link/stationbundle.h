#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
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

    // The bundle in `folder` when its files are all there, its key is the certificate's, the
    // certificate is the shop authority's and names a station; otherwise nothing, and `fault` says
    // what is wrong (for the log; nothing secret).
    static std::optional<StationBundle> load(const QString& folder, QString* fault = nullptr);
    // Writes the bundle into `folder` (made if missing), the folder 0700 and every file 0600.
    bool write(const QString& folder, QString* fault = nullptr) const;

    // TLS for talking to the service: this station's certificate, and only a service certificate
    // of the shop's authority naming the bundle's host is taken.
    QSslConfiguration clientConfiguration() const;
};
