/*
 * Keeps one process-wide Messages implementation behind free functions, so callers never hold it.
 * Until install() replaces it, a logging fallback writes each text to the Qt log and answers
 * without asking. Installing null brings the fallback back. install() returns the previous
 * implementation so that it can be restored.
 */
#include "base/messages.h"

#include <QDebug>

namespace {

// Used until the program installs its boxes: nothing can be shown, so everything is logged and
// every question is answered with its default.
class LoggedMessages final : public Messages
{
public:
    void showError(const QString& message) override { qCritical().noquote() << message; }
    void showInfo(const QString& message) override { qInfo().noquote() << message; }
    void showDone(const QString& message) override { qInfo().noquote() << message; }
    Answer askYesNo(const QString& prompt, bool defaultYes) override
    {
        qInfo().noquote() << prompt;
        // With no operator to ask, the caller's default is the answer, and the input box below
        // gives the same empty text as Cancel.
        return defaultYes ? Yes : No;
    }
    QString inputBox(const QString& prompt, const QString&) override
    {
        qInfo().noquote() << prompt;
        return {};
    }
};

std::unique_ptr<Messages>& installed()
{
    static std::unique_ptr<Messages> messages = std::make_unique<LoggedMessages>();
    return messages;
}

} // namespace

Messages& Messages::current()
{
    return *installed();
}

std::unique_ptr<Messages> Messages::install(std::unique_ptr<Messages> messages)
{
    if (!messages)
        messages = std::make_unique<LoggedMessages>();
    installed().swap(messages);
    return messages;
}

void ShowError(const QString& message)
{
    Messages::current().showError(message);
}

void ShowInfo(const QString& message)
{
    Messages::current().showInfo(message);
}

void ShowDone(const QString& message)
{
    Messages::current().showDone(message);
}

Messages::Answer AskYesNo(const QString& prompt, bool defaultYes)
{
    return Messages::current().askYesNo(prompt, defaultYes);
}

QString InputBox(const QString& prompt, const QString& title)
{
    return Messages::current().inputBox(prompt, title);
}
