#pragma once

#include <QObject>
#include <QString>

#include <memory>

// What the lock screen says.
struct LockTexts {
    QString shop;
    QString station; // "com-07"; empty when the station is not known
    QString time;    // "14.05" by the service's clock; empty before it has spoken
    QString line;
    QString figures; // under the line: the time used and the charge of a rental still to pay
    friend bool operator==(const LockTexts&, const LockTexts&) = default;
};

// The platform's lock: windows over every screen that take all input. Engaging it keeps trying
// until it holds, and `held` is true only while it does. It is made engaged.
class ScreenLock : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void engage() = 0;
    virtual void release() = 0;
    virtual bool held() const = 0;
    virtual void setTexts(const LockTexts& texts) = 0;

    // The lock held by the program's first process (LockSupervisor), or nothing when this process
    // was not started by it. Made before the application object; engage() then, with the
    // application there, puts up the lock's texts.
    static std::unique_ptr<ScreenLock> forPlatform();

signals:
    void heldChanged(bool held);
};
