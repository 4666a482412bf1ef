#pragma once

#include "base/messages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// What the program said to the operator, in order.
struct MessageRecord
{
    enum Kind { Error, Info, Done, Question, Input };
    Kind kind;
    QString text;
    QString title;
    bool defaultYes = false;
};

// Installs message boxes that record every text and answer from a script: queued Yes/No answers
// (the default button when none is queued) and queued input texts (empty, as Cancel, when none).
class ScriptedMessages
{
public:
    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    void answer(Messages::Answer answer);
    void input(const QString& text);
    // Runs when any box is shown, before it is answered (to look at a window at that moment).
    void onShow(std::function<void(const MessageRecord&)> hook);

    const QList<MessageRecord>& records() const;
    QStringList texts() const;
    QStringList errors() const;
    QStringList infos() const;
    QStringList dones() const;
    QStringList questions() const;
    void clear();

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<Messages> m_previous;
};
