#pragma once

#include "domain/accounts.h"

class Connection;

// Who works at this counter now. A shop without accounts has nobody signed in and the owner's
// rights; once accounts exist, nobody signed in has none beyond staff's.
struct Operator {
    QString name;
    Role role = Role::Owner;
};

// The counter's operator. begin and end are the one place an operator comes and goes: the
// connection names them from begin on.
namespace OperatorSession {

inline const QString SignInAgain = QStringLiteral("บัญชีผู้ใช้นี้ถูกลบหรือยังไม่ได้เข้าสู่ระบบ  กรุณาเข้าสู่ระบบอีกครั้ง");

const Operator& current();
bool signedIn();
void begin(Connection& db, const Account& account);
void end(Connection& db);
// Back to the shop without accounts (a new database, a test).
void clear(Connection& db);
// False when the shop keeps accounts and nobody is signed in, or the operator's account was
// deleted (at another counter): the operator is signed out. A role changed elsewhere is taken.
bool stillValid(Connection& db);

} // namespace OperatorSession
