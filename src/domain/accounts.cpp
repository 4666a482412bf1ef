/*
 * Keeps the shop's accounts in the Account table and the staff discount limit in AccountSetup,
 * hashing each password with libsodium's crypto_pwhash_str before it reaches the database. Each
 * change checks its input, opens a Transaction, re-checks the rows it depends on, writes, adds an
 * audit row through record and commits. A refusal returns its message before the commit. logIn
 * answers every failure with the same message after the same hashing work, counts wrong passwords
 * per account in the database, and locks the account once TriesBeforeLock is reached.
 */
#include "domain/accounts.h"

#include "base/clock.h"
#include "domain/auditlog.h"
#include "store/connection.h"
#include "store/database.h"
#include "store/dbvalues.h"
#include "store/logchain.h"

#include <sodium.h>

#include <QByteArray>

#include <stdexcept>

namespace {

// Stored role codes are 'O' for the owner and 'S' for staff; the SQL in ownersBesides matches 'O'
// directly.
QString roleCode(Role role)
{
    return role == Role::Owner ? QStringLiteral("O") : QStringLiteral("S");
}

// Any code other than "O", null included, reads as staff, so an unknown code never grants the
// owner's role.
Role roleOf(const QVariant& code)
{
    return code.toString() == QLatin1String("O") ? Role::Owner : Role::Staff;
}

void ensureSodium()
{
    // sodium_init returns 0 on first success and 1 once already done, so calling it before every
    // hash costs little; only a negative result is a failure.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

// The password's bytes are wiped once hashed or checked.
class Secret
{
public:
    explicit Secret(const QString& text) : m_bytes(text.toUtf8()) {}
    // Zeroes the UTF-8 copy before QByteArray frees it.
    ~Secret() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

QString hashOf(const QString& password)
{
    ensureSodium();
    const Secret secret(password);
    // crypto_pwhash_STRBYTES holds the whole encoded string, including the algorithm, limits and a
    // random salt, so hashing one password twice gives two different strings.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, secret.data(), secret.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    // The encoded string is plain ASCII, so Latin-1 keeps it exact.
    return QString::fromLatin1(hash);
}

bool matches(const QString& hash, const QString& password)
{
    ensureSodium();
    const Secret secret(password);
    const QByteArray stored = hash.toLatin1();
    // Verification takes the limits and the salt from the stored string itself, so a hash made
    // with other limits still checks.
    return crypto_pwhash_str_verify(stored.constData(), secret.data(), secret.size()) == 0;
}

// An unknown name costs the same time as a known one, so the answer's delay tells nothing.
const QString& decoyHash()
{
    // A function-local static: hashed once on first use and reused afterwards, so only that first
    // call pays for an extra hash.
    static const QString hash = hashOf(QStringLiteral("decoy"));
    return hash;
}

std::optional<QString> checkPassword(const QString& password)
{
    // size() counts UTF-16 units, not bytes, so eight Thai characters are long enough.
    if (password.size() < Accounts::ShortestPassword)
        return Accounts::PasswordTooShort;
    return std::nullopt;
}

// 0 means no owner other than name exists; the last-owner checks read that as name being the only
// owner.
int ownersBesides(Connection& db, const QString& name)
{
    return db
        .selectValue(QStringLiteral("Select Count(*) From Account Where AccRole = 'O' And AccName <> ?"),
                     {name})
        .toInt();
}

// The row of an account's change, in the change's transaction, naming who made it.
void record(Connection& db, AuditLog::Action action, const QString& before, const QString& after)
{
    AuditLog::write(db, {action, {}, {}, before, after}, Clock::now());
}

// No limit gives the no-limit text. A percent limit of 10 gives "10 %"; a baht limit goes through
// AuditLog::amountText and is followed by the baht word.
QString limitText(const std::optional<DiscountLimit>& limit)
{
    if (!limit)
        return QStringLiteral("ไม่จำกัด");
    return limit->percent ? limit->amount.toPlainString() + QStringLiteral(" %")
                          : AuditLog::amountText(limit->amount) + QStringLiteral(" บาท");
}

} // namespace

QString Accounts::roleText(Role role)
{
    return role == Role::Owner ? QStringLiteral("เจ้าของร้าน") : QStringLiteral("พนักงาน");
}

bool Accounts::anyAccounts(Connection& db)
{
    // True when the first row found has a non-null name.
    return !db.selectValue(QStringLiteral("Select AccName From Account Limit 1")).isNull();
}

QList<Account> Accounts::list(Connection& db)
{
    QList<Account> accounts;
    QSqlQuery rows =
        db.openRecordset(QStringLiteral("Select AccName, AccRole From Account Order By AccName"));
    while (rows.next())
        accounts.append({rows.value(0).toString(), roleOf(rows.value(1))});
    return accounts;
}

std::optional<Account> Accounts::find(Connection& db, const QString& name)
{
    // Exact match on the name as given: create stores names trimmed, but remove, setRole and
    // resetPassword pass theirs untrimmed.
    const QVariantList row =
        db.selectRow(QStringLiteral("Select AccName, AccRole From Account Where AccName = ?"), {name});
    if (row.isEmpty())
        return std::nullopt;
    return Account{row.at(0).toString(), roleOf(row.at(1))};
}

std::optional<QString> Accounts::create(Connection& db, const QString& name, const QString& password,
                                        Role role)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return NameMissing;
    if (const std::optional<QString> refusal = checkPassword(password))
        return refusal;
    // Hashed before the transaction: the writer's lock is not held while the hash is worked out.
    const QString hash = hashOf(password);
    Transaction transaction(db);
    // Looked up inside the transaction, so this check and the insert that follows see the same
    // rows.
    if (find(db, trimmed))
        return NameTaken;
    // Staff alone could never reach the owner's commands again.
    if (role == Role::Staff && ownersBesides(db, QString()) == 0)
        return OwnerFirst;
    db.execute(QStringLiteral("Insert Into Account (AccName, AccHash, AccRole) Values (?, ?, ?)"),
               {trimmed, hash, roleCode(role)});
    // The audit's after text is the name and the role's text; the before text stays empty for a
    // new account.
    record(db, AuditLog::Action::AccountAdd, {}, trimmed + QLatin1Char(' ') + roleText(role));
    transaction.commit();
    return std::nullopt;
}

std::optional<QString> Accounts::remove(Connection& db, const QString& name)
{
    Transaction transaction(db);
    const std::optional<Account> account = find(db, name);
    if (!account)
        return NotFound;
    // Removing an owner needs another owner besides it; a staff account can always be removed.
    if (account->role == Role::Owner && ownersBesides(db, name) == 0)
        return LastOwner;
    db.execute(QStringLiteral("Delete From Account Where AccName = ?"), {name});
    record(db, AuditLog::Action::AccountRemove, name + QLatin1Char(' ') + roleText(account->role), {});
    transaction.commit();
    return std::nullopt;
}

std::optional<QString> Accounts::setRole(Connection& db, const QString& name, Role role)
{
    Transaction transaction(db);
    const std::optional<Account> account = find(db, name);
    if (!account)
        return NotFound;
    // Only demoting the last owner is refused; setting a role to the one it already has still
    // writes and records a change.
    if (account->role == Role::Owner && role != Role::Owner && ownersBesides(db, name) == 0)
        return LastOwner;
    db.execute(QStringLiteral("Update Account Set AccRole = ? Where AccName = ?"), {roleCode(role), name});
    record(db, AuditLog::Action::RoleChange, name + QLatin1Char(' ') + roleText(account->role),
           name + QLatin1Char(' ') + roleText(role));
    transaction.commit();
    return std::nullopt;
}

std::optional<QString> Accounts::resetPassword(Connection& db, const QString& name, const QString& password)
{
    if (const std::optional<QString> refusal = checkPassword(password))
        return refusal;
    const QString hash = hashOf(password);
    Transaction transaction(db);
    // execute's affected-row count tells whether the name exists: 0 rows means NotFound. The same
    // update clears the fail count and the lock.
    if (db.execute(QStringLiteral("Update Account Set AccHash = ?, AccFailCount = 0, AccLockedUntil = ''"
                                  " Where AccName = ?"),
                   {hash, name}) == 0)
        return NotFound;
    record(db, AuditLog::Action::PasswordReset, {}, name);
    transaction.commit();
    return std::nullopt;
}

Accounts::LoginResult Accounts::logIn(Connection& db, const QString& name, const QString& password,
                                      const QDateTime& given)
{
    // On a server the lock runs by the server's clock: a counter's own clock set ahead lifts nothing.
    const QDateTime now = db.dialect().isOneFile()
                              ? given
                              : fromDbMoment(db.selectValue(LogChain::MomentStatement, {toDbMoment(given)}));
    const QVariantList row = db.selectRow(
        QStringLiteral(
            "Select AccName, AccRole, AccHash, AccFailCount, AccLockedUntil From Account Where AccName = ?"),
        {name});
    if (row.isEmpty()) {
        // Spends the same hashing work as a real check; the result is ignored.
        matches(decoyHash(), password);
        return {std::nullopt, WrongLogin};
    }
    // A locked account answers as a wrong password does, after the same work: nobody learns from the
    // answer which names exist or which are locked.
    const QString lockedUntil = row.at(4).toString();
    // Compared as toDbMoment text, so that text must sort in time order; an empty value means not
    // locked. While an account is locked nothing is counted: a wrong password neither adds a try
    // nor extends the lock.
    if (!lockedUntil.isEmpty() && toDbMoment(now) < lockedUntil) {
        matches(decoyHash(), password);
        return {std::nullopt, WrongLogin};
    }
    if (matches(row.at(2).toString(), password)) {
        // Success clears the count and any expired lock, so the next run of failures starts from
        // zero.
        db.execute(
            QStringLiteral("Update Account Set AccFailCount = 0, AccLockedUntil = '' Where AccName = ?"),
            {name});
        return {Account{row.at(0).toString(), roleOf(row.at(1))}, QString()};
    }
    // Counted in the database, so a restart or another counter does not give fresh tries.
    Transaction transaction(db);
    // Re-read inside the transaction rather than taken from the row read earlier, so a failure
    // counted in the meantime is added to, not overwritten.
    const int fails =
        db.selectValue(QStringLiteral("Select AccFailCount From Account Where AccName = ?"), {name}).toInt() +
        1;
    // With TriesBeforeLock 5, the fourth wrong password stores 4. The fifth makes 5, sets the lock
    // to now plus 5 × 60 = 300 seconds and resets the count to 0, so once the lock ends five more
    // failures are needed.
    const bool lock = fails >= TriesBeforeLock;
    db.execute(QStringLiteral("Update Account Set AccFailCount = ?, AccLockedUntil = ? Where AccName = ?"),
               {lock ? 0 : fails, lock ? toDbMoment(now.addSecs(LockMinutes * 60)) : QString(), name});
    transaction.commit();
    return {std::nullopt, WrongLogin};
}

std::optional<DiscountLimit> Accounts::discountLimit(Connection& db)
{
    // Only the first row counts; no row means no limit.
    const QVariantList row =
        db.selectRow(QStringLiteral("Select AcsDiscLimit, AcsDiscPercent From AccountSetup Limit 1"));
    if (row.isEmpty())
        return std::nullopt;
    // Any non-zero percent flag reads as a percentage.
    return DiscountLimit{Money::fromVariant(row.at(0)), row.at(1).toInt() != 0};
}

std::optional<QString> Accounts::setDiscountLimit(Connection& db, const std::optional<DiscountLimit>& limit)
{
    // A negative amount is refused. A percentage may go up to 100, compared as
    // Money::fromBaht(100); a baht limit has no upper bound.
    if (limit && (limit->amount < Money() || (limit->percent && limit->amount > Money::fromBaht(100))))
        return LimitInvalid;
    Transaction transaction(db);
    const std::optional<DiscountLimit> before = discountLimit(db);
    // Delete then insert keeps at most one row; with no limit the table stays empty, which
    // discountLimit reads as none.
    db.execute(QStringLiteral("Delete From AccountSetup"));
    if (limit)
        db.execute(QStringLiteral("Insert Into AccountSetup (AcsDiscLimit, AcsDiscPercent) Values (?, ?)"),
                   {limit->amount.toVariant(), limit->percent ? 1 : 0});
    // The audit row holds the old and the new limit as text, with the old one read before the
    // delete.
    record(db, AuditLog::Action::DiscountLimit, limitText(before), limitText(limit));
    transaction.commit();
    return std::nullopt;
}
