#pragma once

#include "base/money.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class Connection;

// Who may work at the counter. The owner may do everything; staff what the owner leaves them
// (domain/permissions.h).
enum class Role { Owner, Staff };

struct Account {
    QString name;
    Role role = Role::Staff;
};

// The most discount staff may give on one payment: baht, or a percentage of the rent.
struct DiscountLimit {
    Money amount;
    bool percent = false;
};

// The shop's accounts. A password reaches the database only as its Argon2id hash; nothing here
// logs or keeps one. Each change answers the message that refuses it, or nothing when done.
namespace Accounts {

// The one answer to an unknown name, a wrong password and a locked account alike.
inline const QString WrongLogin =
    QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง หรือบัญชีถูกล็อกไว้ชั่วคราว (ใส่รหัสผ่านผิด 5 ครั้งติดกัน ล็อก 5 นาที)");
inline const QString NameMissing = QStringLiteral("กรุณาใส่ชื่อผู้ใช้");
inline const QString NameTaken = QStringLiteral("ชื่อผู้ใช้นี้มีอยู่แล้ว");
constexpr int ShortestPassword = 8;
inline const QString PasswordTooShort = QStringLiteral("รหัสผ่านต้องยาวอย่างน้อย 8 ตัวอักษร");
inline const QString LastOwner = QStringLiteral("ต้องมีบัญชีเจ้าของร้านอย่างน้อยหนึ่งบัญชี");
inline const QString OwnerFirst = QStringLiteral("บัญชีแรกต้องเป็นบัญชีเจ้าของร้าน");
inline const QString NotFound = QStringLiteral("ไม่พบบัญชีผู้ใช้นี้");
inline const QString LimitInvalid = QStringLiteral("วงเงินส่วนลดไม่ถูกต้อง");

constexpr int TriesBeforeLock = 5;
constexpr int LockMinutes = 5;

QString roleText(Role role);

// True once any account exists: from then on the counter asks who works at it.
bool anyAccounts(Connection& db);
QList<Account> list(Connection& db);
std::optional<Account> find(Connection& db, const QString& name);

std::optional<QString> create(Connection& db, const QString& name, const QString& password, Role role);
std::optional<QString> remove(Connection& db, const QString& name);
std::optional<QString> setRole(Connection& db, const QString& name, Role role);
// Also lifts a lock.
std::optional<QString> resetPassword(Connection& db, const QString& name, const QString& password);

struct LoginResult {
    std::optional<Account> account;
    // Why not: the same words for an unknown name and a wrong password.
    QString message;
};
// Five wrong passwords in a row lock the account for five minutes from `now`; on a server, from the
// server's clock for a counter's role (the owner's role keeps its own, as the record does).
LoginResult logIn(Connection& db, const QString& name, const QString& password, const QDateTime& now);

std::optional<DiscountLimit> discountLimit(Connection& db);
// Nothing removes the limit.
std::optional<QString> setDiscountLimit(Connection& db, const std::optional<DiscountLimit>& limit);

} // namespace Accounts
