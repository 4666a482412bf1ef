/*
 * Turns database failures and data-layer events into operator messages, and sorts SQLite result
 * codes and PostgreSQL texts or SQLSTATEs into DatabaseFault kinds. The classify functions take
 * what a driver reports and return a kind; fault and error then turn a kind plus a path or address
 * into text, using the server wording whenever EngineOf reports PostgreSQL and the file wording
 * otherwise. File paths pass through displayPath, so messages name an absolute native path, and
 * withDetail puts any driver text last. The remaining functions are fixed texts with a path,
 * address or name filled in.
 */
#include "store/datamessages.h"

#include "store/backups.h"
#include "store/engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <sqlite3.h>

namespace DataMessages {

namespace {

// Appends the driver's text as a labelled last line; detail that is empty or only whitespace adds
// nothing, and kept detail is trimmed, so a trailing newline from a driver leaves no blank line.
QString withDetail(QString text, const QString& detail)
{
    if (!detail.trimmed().isEmpty())
        text += QStringLiteral("\nรายละเอียด: ") + detail.trimmed();
    return text;
}

// Called only for a damaged file: when Backups::newest finds a copy, both paths are filled into a
// ready-to-type restore command; an empty result gives the text for having no backup at all.
QString restoreHint(const QString& path)
{
    const QString newest = Backups::newest(path);
    if (newest.isEmpty())
        return QStringLiteral("ยังไม่มีไฟล์สำรองของฐานข้อมูลนี้ ให้ติดต่อผู้ดูแลระบบเพื่อกู้ข้อมูล");
    return QStringLiteral("ไฟล์สำรองล่าสุด: %1\nวิธีกู้คืน: ปิดโปรแกรม แล้วสั่ง\n"
                          "brimvale --restore \"%1\" --database \"%2\"\nจากนั้นเปิดโปรแกรมใหม่")
        .arg(displayPath(newest), displayPath(path));
}

// A file that never was a database does not begin with SQLite's header.
bool hasSqliteHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The length 16 keeps the 15 header characters plus their terminating zero byte, so the
    // comparison covers SQLite's full 16-byte header. A file that cannot be opened, or is shorter
    // than 16 bytes, counts as having no header.
    return file.read(16) == QByteArray("SQLite format 3", 16);
}

// Inspects the volume holding the file's folder, so it works even when the file itself is missing;
// fewer than 256 * 1024 = 262,144 free bytes counts as full. If Qt cannot describe the volume the
// answer is false.
bool diskIsFull(const QString& path)
{
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() && storage.bytesAvailable() < 256 * 1024;
}

// True when the volume is mounted read-only, when the file exists but is not writable, or when its
// folder is not writable; a missing file is therefore judged by its folder alone.
bool cannotWrite(const QString& path)
{
    const QFileInfo file(path);
    const QStorageInfo storage(file.absolutePath());
    if (storage.isValid() && storage.isReadOnly())
        return true;
    return (file.exists() && !file.isWritable()) || !QFileInfo(file.absolutePath()).isWritable();
}

// The same faults of a database on a server: no file to look at, nothing the program copies.
QString serverFault(DatabaseFault fault, const QString& address, const QString& argument)
{
    // Every case names the address as given. For NewerVersion and TableMissing, arg(address,
    // argument) fills %1 with the address and %2 with the argument wherever each marker sits in
    // the text. Other breaks out to the generic text below, which also serves any value outside
    // the enum.
    switch (fault) {
    case DatabaseFault::Missing:
        return QStringLiteral(
                   "ไม่พบฐานข้อมูลนี้บนเซิร์ฟเวอร์ PostgreSQL\n%1\n"
                   "ตรวจดูชื่อฐานข้อมูลในที่อยู่ให้ถูกต้อง หรือสร้างฐานข้อมูลของร้านด้วยคำสั่ง brimvale --create-database")
            .arg(address);
    case DatabaseFault::Unreachable:
        return QStringLiteral("ติดต่อเซิร์ฟเวอร์ฐานข้อมูลไม่ได้\n%1\n"
                              "ตรวจดูว่าเซิร์ฟเวอร์เปิดอยู่ ที่อยู่ถูกต้อง และเครือข่ายใช้งานได้ แล้วเปิดโปรแกรมใหม่")
            .arg(address);
    case DatabaseFault::Authentication:
        return QStringLiteral("เซิร์ฟเวอร์ฐานข้อมูลไม่ยอมรับผู้ใช้นี้\n%1\n"
                              "ตรวจดูชื่อผู้ใช้ในที่อยู่ และรหัสผ่านในไฟล์ .pgpass หรือไฟล์บริการ pg_service.conf"
                              " แล้วเปิดโปรแกรมใหม่")
            .arg(address);
    case DatabaseFault::NotADatabase:
        return QStringLiteral("ฐานข้อมูลนี้ไม่ใช่ของโปรแกรม Brimvale\n%1\n"
                              "เปิดโปรแกรมกับฐานข้อมูลของร้าน หรือสร้างฐานข้อมูลของร้านในฐานข้อมูลเปล่าด้วยคำสั่ง"
                              " brimvale --create-database")
            .arg(address);
    case DatabaseFault::NewerVersion:
        return QStringLiteral("ฐานข้อมูลนี้สร้างโดยโปรแกรมรุ่นที่ใหม่กว่า (รุ่น %2)\n%1\n"
                              "ติดตั้งโปรแกรมรุ่นใหม่ก่อนเปิดฐานข้อมูลนี้ โปรแกรมรุ่นนี้จะไม่แตะต้องข้อมูล")
            .arg(address, argument);
    case DatabaseFault::TableMissing:
        return QStringLiteral("ฐานข้อมูลไม่มีตาราง %2\n%1\n"
                              "ฐานข้อมูลอาจไม่ครบหรือไม่ใช่ของโปรแกรมนี้ ให้ผู้ดูแลระบบตรวจดูฐานข้อมูลบนเซิร์ฟเวอร์")
            .arg(address, argument);
    case DatabaseFault::ReadOnly:
        return QStringLiteral("เซิร์ฟเวอร์ไม่ยอมให้บันทึกลงฐานข้อมูล\n%1\n"
                              "ให้ผู้ดูแลระบบให้สิทธิ์เขียนแก่ผู้ใช้นี้ แล้วเปิดโปรแกรมใหม่")
            .arg(address);
    case DatabaseFault::DiskFull:
        return QStringLiteral("ดิสก์ของเซิร์ฟเวอร์ฐานข้อมูลเต็ม บันทึกไม่ได้\n%1\n"
                              "ให้ผู้ดูแลระบบเพิ่มที่ว่างบนเซิร์ฟเวอร์ แล้วเปิดโปรแกรมใหม่")
            .arg(address);
    case DatabaseFault::Damaged:
        return QStringLiteral("ฐานข้อมูลบนเซิร์ฟเวอร์เสียหาย\n%1\n"
                              "โปรแกรมหยุดบันทึกข้อมูลแล้ว ให้ผู้ดูแลระบบกู้ฐานข้อมูลจากสำเนาของเซิร์ฟเวอร์")
            .arg(address);
    case DatabaseFault::InUse:
        return QStringLiteral("ฐานข้อมูลไม่ว่าง รอนานเกินไป\n%1\nลองใหม่อีกครั้ง หากยังเป็นอยู่ให้แจ้งผู้ดูแลระบบ")
            .arg(address);
    case DatabaseFault::Other:
        break;
    }
    return QStringLiteral("ฐานข้อมูลทำงานไม่สำเร็จ\n%1\nเปิดโปรแกรมใหม่ หากยังเป็นอยู่ให้แจ้งผู้ดูแลระบบ").arg(address);
}

} // namespace

// A PostgreSQL address comes back untouched; a file path is made absolute against the current
// folder and given native separators, so with the current folder /srv, data/shop.db is shown as
// /srv/data/shop.db.
QString displayPath(const QString& path)
{
    if (EngineOf(path) == Engine::PostgreSQL)
        return path;
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Server addresses take serverFault's wording and skip the file cases entirely, including the
// backup lookup. For a file, Unreachable and Authentication have no file meaning and share the
// generic text with Other. Both routes add the detail last.
QString fault(DatabaseFault fault, const QString& path, const QString& detail, const QString& argument)
{
    if (EngineOf(path) == Engine::PostgreSQL)
        return withDetail(serverFault(fault, path, argument), detail);
    const QString file = displayPath(path);
    QString text;
    switch (fault) {
    case DatabaseFault::Missing:
        text = QStringLiteral("ไม่พบไฟล์ฐานข้อมูล\n%1\nตรวจดูชื่อและที่อยู่ของไฟล์ให้ถูกต้อง"
                              " หรือกู้คืนจากไฟล์สำรองด้วยคำสั่ง brimvale --restore")
                   .arg(file);
        break;
    case DatabaseFault::NotADatabase:
        text = QStringLiteral("ไฟล์นี้ไม่ใช่ฐานข้อมูลของโปรแกรม Brimvale\n%1\n"
                              "เปิดโปรแกรมกับไฟล์ฐานข้อมูลของร้าน หรือกู้คืนจากไฟล์สำรองด้วยคำสั่ง brimvale --restore")
                   .arg(file);
        break;
    // The only case that reads the disk while the message is built: restoreHint searches for
    // backups of this path.
    case DatabaseFault::Damaged:
        text = QStringLiteral("ไฟล์ฐานข้อมูลเสียหาย\n%1\nโปรแกรมหยุดบันทึกข้อมูลแล้ว เพื่อไม่ให้ความเสียหายลุกลาม"
                              " จนกว่าจะเปิดโปรแกรมใหม่กับไฟล์ที่ดี\n%2")
                   .arg(file, restoreHint(path));
        break;
    case DatabaseFault::ReadOnly:
        text = QStringLiteral("บันทึกลงฐานข้อมูลไม่ได้ เพราะไฟล์หรือดิสก์เป็นแบบอ่านอย่างเดียว\n%1\n"
                              "ให้สิทธิ์เขียนไฟล์นี้และโฟลเดอร์ของไฟล์ หรือย้ายไฟล์ไปไว้บนดิสก์ที่เขียนได้ แล้วเปิดโปรแกรมใหม่")
                   .arg(file);
        break;
    case DatabaseFault::DiskFull:
        text = QStringLiteral("ดิสก์เต็ม บันทึกลงฐานข้อมูลไม่ได้\n%1\n"
                              "ลบหรือย้ายไฟล์ที่ไม่ใช้ออกจากดิสก์นี้ให้มีที่ว่าง แล้วเปิดโปรแกรมใหม่")
                   .arg(file);
        break;
    case DatabaseFault::NewerVersion:
        text = QStringLiteral("ฐานข้อมูลนี้สร้างโดยโปรแกรมรุ่นที่ใหม่กว่า (รุ่น %2)\n%1\n"
                              "ติดตั้งโปรแกรมรุ่นใหม่ก่อนเปิดไฟล์นี้ โปรแกรมรุ่นนี้จะไม่แตะต้องไฟล์")
                   .arg(file, argument);
        break;
    case DatabaseFault::InUse:
        text = QStringLiteral("ฐานข้อมูลนี้กำลังถูกใช้งานโดยโปรแกรมอีกตัวหนึ่งอยู่\n%1\n"
                              "ปิดโปรแกรมที่ใช้ไฟล์นี้อยู่ก่อน แล้วจึงเปิดใหม่")
                   .arg(file);
        break;
    case DatabaseFault::TableMissing:
        text = QStringLiteral("ฐานข้อมูลไม่มีตาราง %2\n%1\n"
                              "ไฟล์อาจไม่ครบหรือไม่ใช่ของโปรแกรมนี้ ให้กู้คืนจากไฟล์สำรองด้วยคำสั่ง brimvale --restore")
                   .arg(file, argument);
        break;
    case DatabaseFault::Unreachable:
    case DatabaseFault::Authentication:
    case DatabaseFault::Other:
        text = QStringLiteral("ฐานข้อมูลทำงานไม่สำเร็จ\n%1\nเปิดโปรแกรมใหม่ หากยังเป็นอยู่ให้แจ้งผู้ดูแลระบบ").arg(file);
        break;
    }
    return withDetail(text, detail);
}

// Keeps the kind alongside the finished text, so a catcher can branch on fault() without parsing
// the message.
DatabaseError error(DatabaseFault kind, const QString& path, const QString& detail, const QString& argument)
{
    return DatabaseError(fault(kind, path, detail, argument), kind);
}

DatabaseFault classify(int sqliteCode, const QString& text, const QString& path)
{
    // Masking with 0xff reduces an extended code to its primary one: SQLITE_IOERR_WRITE is 10 | (3
    // << 8) = 778, and 778 & 0xff = 10, which is SQLITE_IOERR. Primary codes not listed fall to
    // the text check for a missing table.
    switch (sqliteCode & 0xff) {
    case SQLITE_CORRUPT:
        return DatabaseFault::Damaged;
    case SQLITE_NOTADB:
        // NOTADB on a file that still starts with the header means a database that went bad, not a
        // foreign file.
        return hasSqliteHeader(path) ? DatabaseFault::Damaged : DatabaseFault::NotADatabase;
    case SQLITE_READONLY:
        return DatabaseFault::ReadOnly;
    case SQLITE_FULL:
        return DatabaseFault::DiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseFault::InUse;
    // An I/O error does not say its cause, so the disk is inspected; fullness is tested before
    // write permission, so a full volume that is also read-only reports DiskFull.
    case SQLITE_IOERR:
        if (diskIsFull(path))
            return DatabaseFault::DiskFull;
        return cannotWrite(path) ? DatabaseFault::ReadOnly : DatabaseFault::Other;
    case SQLITE_CANTOPEN:
    // Existence is tested first, so a path that is simply absent reports Missing rather than a
    // full or read-only disk.
    case SQLITE_PERM:
        if (!QFileInfo::exists(path))
            return DatabaseFault::Missing;
        if (diskIsFull(path))
            return DatabaseFault::DiskFull;
        return cannotWrite(path) ? DatabaseFault::ReadOnly : DatabaseFault::Other;
    default:
        return missingTable(text).isEmpty() ? DatabaseFault::Other : DatabaseFault::TableMissing;
    }
}

QString missingTable(const QString& sqliteText)
{
    static const QString prefix = QStringLiteral("no such table: ");
    // The prefix may sit anywhere in the text; the name is the first space-separated word after
    // it, so "no such table: main.sales in SELECT" gives main.sales.
    const qsizetype at = sqliteText.indexOf(prefix);
    if (at < 0)
        return QString();
    return sqliteText.mid(at + prefix.size()).section(QLatin1Char(' '), 0, 0).trimmed();
}

DatabaseFault classifyConnection(bool answers, const QString& text)
{
    // A server that never answered is Unreachable whatever the text says; only an answering
    // server's text is examined.
    if (!answers)
        return DatabaseFault::Unreachable;
    // The database check runs before the refusal patterns, so a text matching both is reported as
    // Missing. This pattern is case-sensitive, unlike the refusal list below.
    static const QRegularExpression missingDatabase(QStringLiteral("database \"[^\"]*\" does not exist"));
    if (missingDatabase.match(text).hasMatch())
        return DatabaseFault::Missing;
    // libpq's and the server's words for every way of refusing a user: password, peer, ident,
    // certificate, pg_hba.conf.
    static const QRegularExpression refused(
        QStringLiteral(
            "authentication|password|pg_hba\\.conf|role \"[^\"]*\" does not exist|permission denied"),
        QRegularExpression::CaseInsensitiveOption);
    if (refused.match(text).hasMatch())
        return DatabaseFault::Authentication;
    return DatabaseFault::Other;
}

DatabaseFault classifyServer(const QString& sqlState, const QString& text)
{
    // Prefix tests run first and cover whole classes: "57P01" is Unreachable, while "57014" lacks
    // the P and reaches the InUse test further down. States are compared exactly, so anything
    // unlisted yields Other.
    if (sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("57P")))
        return DatabaseFault::Unreachable;
    if (sqlState.startsWith(QLatin1String("28")))
        return DatabaseFault::Authentication;
    if (sqlState == QLatin1String("42P01"))
        return DatabaseFault::TableMissing;
    if (sqlState == QLatin1String("53100"))
        return DatabaseFault::DiskFull;
    if (sqlState == QLatin1String("25006") || sqlState == QLatin1String("42501"))
        return DatabaseFault::ReadOnly;
    if (sqlState == QLatin1String("XX001") || sqlState == QLatin1String("XX002"))
        return DatabaseFault::Damaged;
    if (sqlState == QLatin1String("55P03") || sqlState == QLatin1String("57014"))
        return DatabaseFault::InUse;
    // A connection that broke between statements leaves the driver without any state.
    if (sqlState.isEmpty() && text.contains(QLatin1String("server closed the connection")))
        return DatabaseFault::Unreachable;
    return DatabaseFault::Other;
}

QString missingRelation(const QString& serverText)
{
    // Text without the pattern gives no match, and captured(1) of no match is an empty string;
    // 'relation "sales" does not exist' gives sales.
    static const QRegularExpression relation(QStringLiteral("relation \"([^\"]*)\" does not exist"));
    return relation.match(serverText).captured(1);
}

QString linkDown()
{
    return QStringLiteral("ขาดการเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูล กำลังเชื่อมต่อใหม่…");
}

QString commandRefused()
{
    return QStringLiteral("ขาดการเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูล รายการนี้ยังไม่ได้บันทึก\n"
                          "โปรแกรมกำลังเชื่อมต่อใหม่ เมื่อเชื่อมต่อได้แล้วให้ลองอีกครั้ง");
}

QString linkBack()
{
    return QStringLiteral("เชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลได้อีกครั้งแล้ว");
}

QString outcomeUnknown()
{
    return QStringLiteral("การเชื่อมต่อกับเซิร์ฟเวอร์ฐานข้อมูลขาดไประหว่างบันทึกรายการนี้\n"
                          "เมื่อเชื่อมต่อได้อีกครั้ง โปรแกรมจะตรวจดูว่าบันทึกแล้วหรือไม่ แล้วแจ้งให้ทราบ");
}

// The flag only chooses between two fixed texts: true for a command that was saved, false for one
// that was not.
QString outcomeSettled(bool committed)
{
    return committed ? QStringLiteral("รายการที่บันทึกขณะการเชื่อมต่อขาด บันทึกเรียบร้อยแล้ว")
                     : QStringLiteral("รายการที่บันทึกขณะการเชื่อมต่อขาด ไม่ได้บันทึก ให้ทำรายการนั้นอีกครั้ง");
}

QString passwordInAddress(const QString& shownAddress)
{
    return QStringLiteral("ที่อยู่ฐานข้อมูลมีรหัสผ่านอยู่ด้วย โปรแกรมจะไม่ใช้รหัสผ่านจากบรรทัดคำสั่ง\n%1\n"
                          "เอารหัสผ่านออกจากที่อยู่ แล้วเก็บไว้ในไฟล์ .pgpass ของผู้ใช้ (หรือไฟล์บริการ pg_service.conf)"
                          " แล้วเปิดโปรแกรมใหม่")
        .arg(shownAddress);
}

QString notOnServer(const QString& shownAddress)
{
    return QStringLiteral("คำสั่งนี้ใช้กับไฟล์ฐานข้อมูลเท่านั้น ฐานข้อมูลนี้อยู่บนเซิร์ฟเวอร์ PostgreSQL\n%1\n"
                          "การสำรองและกู้คืนข้อมูลบนเซิร์ฟเวอร์ให้ผู้ดูแลระบบทำด้วยเครื่องมือของ PostgreSQL (เช่น pg_dump)")
        .arg(shownAddress);
}

QString serverDatabaseCreated(const QString& shownAddress)
{
    return QStringLiteral("สร้างฐานข้อมูลของร้านบนเซิร์ฟเวอร์เรียบร้อยแล้ว\n%1").arg(shownAddress);
}

QString serverDatabaseNotEmpty(const QString& shownAddress)
{
    return QStringLiteral("ฐานข้อมูลนี้มีตารางอยู่แล้ว จะไม่สร้างทับ\n%1\n"
                          "สร้างฐานข้อมูลของร้านได้ในฐานข้อมูลเปล่าเท่านั้น (CREATE DATABASE ชื่อใหม่ บนเซิร์ฟเวอร์)")
        .arg(shownAddress);
}

QString badRoleName(const QString& name)
{
    // The name is cut to its first 80 characters before it is shown, so an overlong input cannot
    // make the message arbitrarily long.
    return QStringLiteral("ชื่อบทบาท \"%1\" ใช้ไม่ได้: ใช้ตัวอักษรอังกฤษตัวเล็ก ตัวเลข และ _ ไม่เกิน 63 ตัว"
                          " ขึ้นต้นด้วยตัวอักษรหรือ _ และไม่ขึ้นต้นด้วย pg_")
        .arg(name.left(80));
}

QString badRolePassword()
{
    return QStringLiteral("รหัสผ่านของบทบาทต้องยาว 8 ถึง 128 ตัว เป็นตัวอักษรอังกฤษ ตัวเลข หรือเครื่องหมาย"
                          " (ไม่มีช่องว่าง) และพิมพ์ทั้งสองครั้งให้ตรงกัน");
}

QString roleNeedsOwner(const QString& currentRole)
{
    return QStringLiteral("บทบาท %1 ไม่ใช่เจ้าของตารางของร้าน: สร้างบทบาทของเคาน์เตอร์ได้เฉพาะบทบาทที่สร้างฐานข้อมูลของร้าน"
                          " (brimvale --create-database) และต้องมีสิทธิ์ CREATEROLE บนเซิร์ฟเวอร์")
        .arg(currentRole);
}

QString roleExists(const QString& name)
{
    return QStringLiteral("มีบทบาทชื่อ %1 บนเซิร์ฟเวอร์อยู่แล้ว จะไม่เปลี่ยนสิทธิ์ของบทบาทเดิม: ใช้ชื่ออื่น").arg(name);
}

QString roleAdded(const QString& name)
{
    return QStringLiteral("สร้างบทบาท %1 สำหรับเคาน์เตอร์แล้ว: อ่านและเขียนข้อมูลของร้านได้ เพิ่มแถวในบันทึกการทำงานได้"
                          " แต่แก้ ลบ หรือล้างบันทึก และปิดหรือลบทริกเกอร์ของบันทึกไม่ได้\n"
                          "ที่เคาน์เตอร์: brimvale --database 'postgresql://เซิร์ฟเวอร์/ฐานข้อมูล?user=%1'"
                          " และเก็บรหัสผ่านไว้ใน ~/.pgpass ของผู้ใช้ที่เคาน์เตอร์ (สิทธิ์ 0600)")
        .arg(name);
}

QString roleOnlyOnServer()
{
    return QStringLiteral("บทบาทของเคาน์เตอร์มีเฉพาะร้านที่ใช้ฐานข้อมูลบนเซิร์ฟเวอร์ PostgreSQL:"
                          " ระบุ --database 'postgresql://เซิร์ฟเวอร์/ฐานข้อมูล?user=บทบาทเจ้าของ'");
}

// The chained arg calls fill the lowest-numbered marker first: found goes into %1 and currentRole
// into %2.
QString upgradeNeedsOwner(const QString& currentRole, int found)
{
    return QStringLiteral("ฐานข้อมูลบนเซิร์ฟเวอร์ยังเป็นรุ่น %1 ต้องปรับเป็นรุ่นของโปรแกรมนี้ก่อนใช้งาน"
                          " แต่บทบาท %2 ของเคาน์เตอร์ปรับรุ่นฐานข้อมูลไม่ได้\n"
                          "ให้เจ้าของร้านเปิดโปรแกรมหนึ่งครั้งด้วยบทบาทเจ้าของฐานข้อมูล"
                          " (brimvale --database 'postgresql://เซิร์ฟเวอร์/ฐานข้อมูล?user=บทบาทเจ้าของ')"
                          " แล้วจึงเปิดเคาน์เตอร์นี้อีกครั้ง")
        .arg(found)
        .arg(currentRole);
}

QString tableOutOfReach(const QString& currentRole, const QString& table)
{
    return QStringLiteral("บทบาท %1 ไม่มีสิทธิ์ใช้ตาราง %2 ของร้าน: ให้เจ้าของร้านสร้างบทบาทของเคาน์เตอร์"
                          " ด้วยคำสั่ง brimvale --add-counter-role แล้วเปิดเคาน์เตอร์ด้วยบทบาทนั้น")
        .arg(currentRole, table);
}

QString fileExists(const QString& path)
{
    return QStringLiteral("มีไฟล์ %1 อยู่แล้ว จะไม่เขียนทับ").arg(displayPath(path));
}

QString cannotCreate(const QString& path, const QString& detail)
{
    return withDetail(QStringLiteral("สร้างฐานข้อมูล %1 ไม่ได้").arg(displayPath(path)), detail);
}

QString backupFailed(const QString& folder, const QString& detail)
{
    return withDetail(QStringLiteral("สำรองฐานข้อมูลไม่สำเร็จ\n%1\nโปรแกรมยังทำงานต่อได้ตามปกติ"
                                     " แต่ควรตรวจดูว่าดิสก์มีที่ว่างและโฟลเดอร์นี้เขียนได้")
                          .arg(displayPath(folder)),
                      detail);
}

QString databaseCreated(const QString& path)
{
    return QStringLiteral("เริ่มใช้งานครั้งแรก: สร้างฐานข้อมูลของร้านไว้ที่\n%1\n"
                          "ไฟล์สำรองจะเก็บไว้ในโฟลเดอร์ backups ข้างไฟล์นี้")
        .arg(displayPath(path));
}

QString restoreRefused(RestoreRefusal refusal, const QString& backupPath, const QString& databasePath,
                       const QString& detail)
{
    const QString backup = displayPath(backupPath);
    QString what;
    // The five refusals about the backup itself break out to one shared closing text that names
    // the backup; DatabaseInUse and MoveFailed concern the target and return at once, naming the
    // database path instead.
    switch (refusal) {
    case RestoreRefusal::Missing:
        what = QStringLiteral("ไม่พบไฟล์สำรอง\n%1").arg(backup);
        break;
    case RestoreRefusal::Empty:
        what = QStringLiteral("ไฟล์สำรองว่างเปล่า\n%1").arg(backup);
        break;
    case RestoreRefusal::NotADatabase:
        what = QStringLiteral("ไฟล์นี้ไม่ใช่ฐานข้อมูลของโปรแกรม Brimvale\n%1").arg(backup);
        break;
    case RestoreRefusal::Damaged:
        what = QStringLiteral("ไฟล์สำรองเสียหาย\n%1").arg(backup);
        break;
    case RestoreRefusal::NewerVersion:
        what = QStringLiteral("ไฟล์สำรองนี้สร้างโดยโปรแกรมรุ่นที่ใหม่กว่า\n%1").arg(backup);
        break;
    case RestoreRefusal::DatabaseInUse:
        return withDetail(QStringLiteral("กู้คืนไม่ได้ เพราะฐานข้อมูลกำลังถูกใช้งานโดยโปรแกรมอีกตัวหนึ่งอยู่\n%1\n"
                                         "ปิดโปรแกรมที่ใช้ไฟล์นี้อยู่ก่อน แล้วสั่งกู้คืนอีกครั้ง ไม่มีไฟล์ใดถูกย้าย")
                              .arg(displayPath(databasePath)),
                          detail);
    case RestoreRefusal::MoveFailed:
        return withDetail(QStringLiteral("กู้คืนไม่ได้ เพราะย้ายหรือเขียนไฟล์ในโฟลเดอร์ของฐานข้อมูลไม่ได้\n%1\n"
                                         "ตรวจดูว่าดิสก์มีที่ว่างและโฟลเดอร์นี้เขียนได้ แล้วสั่งกู้คืนอีกครั้ง")
                              .arg(displayPath(databasePath)),
                          detail);
    }
    return withDetail(what + QStringLiteral("\nกู้คืนไม่ได้ ไม่มีไฟล์ใดถูกย้าย ให้เลือกไฟล์สำรองอื่น"
                                            " (brimvale --list-backups)"),
                      detail);
}

QString restored(const QString& backupPath, const QString& databasePath, const QString& setAside)
{
    // The set-aside line is added only when setAside is not empty.
    QString text = QStringLiteral("กู้คืนฐานข้อมูลจากไฟล์สำรองเรียบร้อยแล้ว\n%1\nไปไว้ที่\n%2")
                       .arg(displayPath(backupPath), displayPath(databasePath));
    if (!setAside.isEmpty())
        text += QStringLiteral("\nฐานข้อมูลเดิมย้ายไปไว้ที่\n%1").arg(displayPath(setAside));
    return text;
}

QString noBackups(const QString& folder)
{
    return QStringLiteral("ยังไม่มีไฟล์สำรองใน %1").arg(displayPath(folder));
}

QString backupLine(const QString& moment, const QString& path, const QString& newestStatement)
{
    // Fields are separated by two spaces; the moment and the statement text are inserted as given,
    // and only the path goes through displayPath.
    return QStringLiteral("%1  %2  ใบเสร็จล่าสุด %3").arg(moment, displayPath(path), newestStatement);
}

QString noStatement()
{
    return QStringLiteral("(ไม่มี)");
}

QString unreadableBackup()
{
    return QStringLiteral("(อ่านไฟล์ไม่ได้)");
}

} // namespace DataMessages
