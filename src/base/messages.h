#pragma once

#include <QString>

#include <memory>

// How the program talks to the operator: three message boxes and an input box. The boxes are
// shown by the installed implementation; tests install one that answers from a script.
class Messages
{
public:
    enum Answer { Yes = 6, No = 7 };

    static inline const QString ErrorTitle = QStringLiteral("ข้อผิดพลาด");
    static inline const QString InfoTitle = QStringLiteral("แจ้งให้ทราบ");
    static inline const QString QuestionTitle = QStringLiteral("คำถาม");

    virtual ~Messages() = default;
    virtual void showError(const QString& message) = 0;
    virtual void showInfo(const QString& message) = 0;
    // Something the operator asked for went well (a file saved): nothing to heed.
    virtual void showDone(const QString& message) = 0;
    virtual Answer askYesNo(const QString& prompt, bool defaultYes) = 0;
    // The typed text, or an empty text on Cancel.
    virtual QString inputBox(const QString& prompt, const QString& title) = 0;

    static Messages& current();
    // Replaces the implementation; returns the previous one so that it can be put back.
    static std::unique_ptr<Messages> install(std::unique_ptr<Messages> messages);
};

// Stop icon, OK only, title "ข้อผิดพลาด".
void ShowError(const QString& message);
// Exclamation icon, OK only, title "แจ้งให้ทราบ".
void ShowInfo(const QString& message);
// Information icon, OK only, title "แจ้งให้ทราบ".
void ShowDone(const QString& message);
// Question icon, Yes and No, title "คำถาม"; the default button is Yes or No as asked.
Messages::Answer AskYesNo(const QString& prompt, bool defaultYes);
QString InputBox(const QString& prompt, const QString& title);
