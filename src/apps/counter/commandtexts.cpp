/*
 * Holds the Thai texts of the counter program's command line: its description, each option's help,
 * the help page itself, and the messages about station numbers and the station service. Each
 * function returns a fixed QString, except three. helpText reworks the text the parser made.
 * stationOutOfRange puts in the shop's largest station number, and waitingForFirstEnrolment puts
 * in a folder. Its callers get a new string on each call and share no state.
 */
#include "commandtexts.h"

#include "base/stations.h"

#include <QCommandLineParser>

using namespace Qt::Literals::StringLiterals;

namespace CommandTexts {

QString description()
{
    // The u""_s literal builds the QString at compile time, so the Thai text needs no conversion
    // when it runs.
    return u"Brimvale: โปรแกรมคิดค่าเช่าเครื่องคอมพิวเตอร์ที่เคาน์เตอร์ของร้าน"_s;
}

QString help()
{
    return u"แสดงวิธีใช้นี้ แล้วจบ"_s;
}

QString version()
{
    return u"แสดงรุ่นของโปรแกรม แล้วจบ"_s;
}

QString database()
{
    return u"เปิดโปรแกรมกับไฟล์ฐานข้อมูล <path> ถ้าไม่ระบุ ใช้ Brimvale.db ข้างตัวโปรแกรมเมื่อมีไฟล์นั้น"
           u" มิฉะนั้นใช้ ~/.local/share/brimvale/Brimvale.db ซึ่งโปรแกรมสร้างให้เมื่อเปิดครั้งแรก"
           u" ที่อยู่ของ PostgreSQL (postgresql://host/dbname หรือแบบ key=value ของ libpq เช่น service=shop)"
           u" เปิดฐานข้อมูลของร้านบนเซิร์ฟเวอร์นั้น รหัสผ่านอ่านจาก ~/.pgpass หรือไฟล์บริการของ libpq"
           u" (pg_service.conf) ไม่ใส่ไว้ในที่อยู่"_s;
}

QString createDatabase()
{
    return u"เขียนฐานข้อมูลใหม่ (เครื่อง 01 ถึง 54 ประเภทสมาชิก 00) ลงใน <path> แล้วจบ"
           u" ไม่เขียนทับไฟล์ที่มีอยู่แล้ว ที่อยู่ของ PostgreSQL สร้างในฐานข้อมูลว่างนั้น"
           u" ฐานข้อมูลที่มีตารางอยู่แล้วจะถูกปฏิเสธ"_s;
}

QString copyDatabase()
{
    // Not begun with the option itself, which help2man would take for one more option name.
    return u"คัดลอกข้อมูลของร้านจาก <from> (ไฟล์หรือที่อยู่ของ PostgreSQL) ไปยังปลายทางที่ตามมา"
           u" (ไฟล์ที่ยังไม่มี หรือฐานข้อมูล PostgreSQL ที่ว่าง) ในขั้นเดียว แล้วจบ:"
           u" brimvale --copy-database ต้นทาง ปลายทาง"
           u" เก็บสำเนาไว้เฉพาะเมื่อจำนวนแถวและยอดเงินทุกยอดตรงกับต้นทาง"_s;
}

QString restore()
{
    return u"ตรวจไฟล์สำรอง <backup> แล้วนำมาแทนฐานข้อมูล (ไฟล์เดิมถูกย้ายไปไว้ใต้ชื่อที่มีวันและเวลา"
           u" ไม่ถูกลบ) แล้วจบ ต้องปิดโปรแกรมก่อน"_s;
}

QString listBackups()
{
    return u"แสดงไฟล์สำรองของฐานข้อมูล พร้อมวันที่และเลขที่ใบเสร็จล่าสุด แล้วจบ"_s;
}

QString enrolStation()
{
    return u"ลงทะเบียนเครื่อง <NN> (1 ถึงจำนวนเครื่องของร้าน): ออกใบรับรองของเครื่องจากผู้ออกใบรับรองของร้าน"
           u" (สร้างข้างฐานข้อมูลเมื่อใช้ครั้งแรก) เขียนชุดลงทะเบียนลงใน --out แล้วจบ"
           u" โปรแกรมที่เคาน์เตอร์ที่เปิดอยู่รับเครื่องนั้นภายในไม่กี่วินาที"_s;
}

QString out()
{
    return u"โฟลเดอร์ที่ --enrol-station เขียนชุดลงทะเบียน (ค่าเริ่มต้น com-NN ในโฟลเดอร์ปัจจุบัน)"_s;
}

QString forgetStation()
{
    return u"ถอนใบรับรองของเครื่อง <NN>: บริการเครื่องลูกไม่รับใบรับรองนั้นอีก"_s;
}

QString serveStations()
{
    return u"ให้บริการเครื่องลูกของฐานข้อมูล PostgreSQL ที่ระบุด้วย --database โดยไม่ต้องมีหน้าจอ"_s;
}

QString verifyBooks()
{
    return u"ตรวจบันทึกการทำงานทีละแถวตามลำดับที่ร้อยต่อกัน และตรวจใบเสร็จ การยกเลิก และการปิดยอดทุกรายการ"
           u"กับบันทึกนั้น แล้วจบ (ผลลัพธ์ 1 เมื่อพบสิ่งที่ไม่ตรง)"_s;
}

QString head()
{
    return u"ใช้กับ --verify-books: รหัสที่พิมพ์บนใบปิดยอด ประวัติจนถึงรหัสนั้นต้องไม่เปลี่ยน"_s;
}

QString addCounterRole()
{
    return u"ใช้กับบทบาทที่เป็นเจ้าของฐานข้อมูล PostgreSQL ของร้านที่ระบุด้วย --database: สร้างบทบาทเข้าระบบ <name>"
           u" สำหรับเคาน์เตอร์ ซึ่งอ่านและเขียนข้อมูลของร้าน และเพิ่มแถวในบันทึกการทำงานได้ แต่แก้ ลบ หรือล้างบันทึก"
           u" และแตะต้องทริกเกอร์ของบันทึกไม่ได้ แล้วจบ รหัสผ่านของบทบาทจะถามทางเทอร์มินัล (หรืออ่านจากไปป์) สองครั้ง"_s;
}

QString helpText(const QCommandLineParser& parser)
{
    // Without an application object the parser cannot know the program's name, and its headings
    // are English.
    QString text = parser.helpText();
    // The text is replaced only when it matches the parser's own English exactly. If the parser
    // words it differently, nothing is replaced and that heading stays in English, with no error.
    text.replace(u"Usage: <executable_name> [options]"_s, u"วิธีใช้: brimvale [ตัวเลือก]"_s);
    // The newlines on both sides match only the heading line. An option's description that holds
    // the same word is left alone.
    text.replace(u"\nOptions:\n"_s, u"\nตัวเลือก:\n"_s);
    return text;
}

QString stationOutOfRange()
{
    // The highest number comes from Stations::MaxCount, so this message follows that constant. The
    // lowest, 01, is fixed in the text.
    return u"หมายเลขเครื่องต้องอยู่ระหว่าง 01 ถึง %1"_s.arg(Stations::MaxCount);
}

QString serveOnlyOnServer()
{
    return u"ร้านที่ใช้ไฟล์ฐานข้อมูล โปรแกรมที่เคาน์เตอร์ให้บริการเครื่องลูกเอง"_s;
}

QString waitingForFirstEnrolment(const QString& folder)
{
    // The adjacent literals join into one string before .arg runs, so the folder goes in at %1 in
    // the first sentence.
    return u"ยังไม่มีเครื่องลูกที่ลงทะเบียนใน %1: บริการจะเริ่มรับการเชื่อมต่อเองเมื่อลงทะเบียนเครื่องแรก"
           u" ด้วยคำสั่ง brimvale --enrol-station บนเครื่องนี้ด้วยบัญชีผู้ใช้นี้"_s.arg(folder);
}

QString serviceDidNotStart()
{
    // The text points to the line just before it for the cause. It reads right only when printed
    // after the service's own error message.
    return u"เริ่มบริการเครื่องลูกไม่ได้ ดูสาเหตุในบรรทัดก่อนหน้า"_s;
}

} // namespace CommandTexts
