#pragma once

#include <QString>

#include <optional>

// A PostgreSQL server address as the operator gives it: a libpq URI or key=value text, read by
// libpq itself so that every form it knows (service names, several hosts, options) works.
// Passwords come from libpq's password file, service file or environment, never from here.
namespace ServerAddress {

// The address as key=value text for the driver's connect options; nothing when libpq cannot read
// it (`problem` then holds libpq's reason).
std::optional<QString> connectOptions(const QString& address, QString* problem = nullptr);
// The same options with the bounds a counter needs on a link that breaks or falls silent, each
// only where the address does not set its own: libpq's connect_timeout (5 s), TCP keep-alives
// that give up on a dead peer within 15 s, tcp_user_timeout, and the server's statement_timeout
// (10 s, through libpq's `options`).
QString withLinkTimeouts(const QString& options);
// The statement_timeout the options give the server, in milliseconds (0 when none).
int statementTimeoutMs(const QString& options);
// True when the address itself carries a password.
bool hasPassword(const QString& address);
// The address to show and log: any password in it left out.
QString display(const QString& address);
// Whether a server answers at the address at all (whatever it would say to this user).
bool answers(const QString& address);

} // namespace ServerAddress
