/*
 * Replaces the installed Messages with a scripted one for the object's lifetime and restores the
 * previous one on destruction. The scripted Messages and ScriptedMessages share one State. Every
 * message shown or question asked is appended to its records and then passed to the hook. Queued
 * answers and inputs are consumed first in, first out, so they must be queued before the code
 * under test asks.
 */
#include "support/scriptedmessages.h"

struct ScriptedMessages::State
{
    QList<MessageRecord> records;
    QList<Messages::Answer> answers;
    QStringList inputs;
    // Called after the record is appended, so it already finds the new record in records.
    std::function<void(const MessageRecord&)> hook;

    void record(const MessageRecord& record)
    {
        records.append(record);
        if (hook)
            hook(record);
    }
};

namespace {
class Scripted final : public Messages
{
public:
    explicit Scripted(std::shared_ptr<ScriptedMessages::State> state) : m_state(std::move(state)) {}

    void showError(const QString& message) override
    {
        m_state->record({MessageRecord::Error, message, ErrorTitle});
    }
    void showInfo(const QString& message) override { m_state->record({MessageRecord::Info, message, InfoTitle}); }
    void showDone(const QString& message) override
    {
        m_state->record({MessageRecord::Done, message, InfoTitle});
    }
    Answer askYesNo(const QString& prompt, bool defaultYes) override
    {
        m_state->record({MessageRecord::Question, prompt, QuestionTitle, defaultYes});
        // With no queued answer, returns the prompt's default: defaultYes true gives Yes.
        if (m_state->answers.isEmpty())
            return defaultYes ? Yes : No;
        return m_state->answers.takeFirst();
    }
    QString inputBox(const QString& prompt, const QString& title) override
    {
        m_state->record({MessageRecord::Input, prompt, title});
        // An empty queue gives an empty string.
        return m_state->inputs.isEmpty() ? QString() : m_state->inputs.takeFirst();
    }

private:
    std::shared_ptr<ScriptedMessages::State> m_state;
};

QStringList textsOf(const QList<MessageRecord>& records, MessageRecord::Kind kind)
{
    QStringList texts;
    for (const MessageRecord& record : records) {
        if (record.kind == kind)
            texts << record.text;
    }
    return texts;
}
} // namespace

ScriptedMessages::ScriptedMessages() : m_state(std::make_shared<State>())
{
    m_previous = Messages::install(std::make_unique<Scripted>(m_state));
}

ScriptedMessages::~ScriptedMessages()
{
    Messages::install(std::move(m_previous));
}

void ScriptedMessages::answer(Messages::Answer answer)
{
    m_state->answers.append(answer);
}

void ScriptedMessages::input(const QString& text)
{
    m_state->inputs.append(text);
}

void ScriptedMessages::onShow(std::function<void(const MessageRecord&)> hook)
{
    // Replaces any earlier hook; an empty function switches it off.
    m_state->hook = std::move(hook);
}

const QList<MessageRecord>& ScriptedMessages::records() const
{
    return m_state->records;
}

QStringList ScriptedMessages::texts() const
{
    QStringList texts;
    for (const MessageRecord& record : m_state->records)
        texts << record.text;
    return texts;
}

QStringList ScriptedMessages::errors() const
{
    return textsOf(m_state->records, MessageRecord::Error);
}

QStringList ScriptedMessages::infos() const
{
    return textsOf(m_state->records, MessageRecord::Info);
}

QStringList ScriptedMessages::dones() const
{
    return textsOf(m_state->records, MessageRecord::Done);
}

QStringList ScriptedMessages::questions() const
{
    return textsOf(m_state->records, MessageRecord::Question);
}

void ScriptedMessages::clear()
{
    // Drops only the records; queued answers, inputs and the hook stay.
    m_state->records.clear();
}
