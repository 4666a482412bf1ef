// The lock as the station's windows see it: the grab and the plain cover are held by the program's
// first process (LockSupervisor) on a display connection of its own; this side shows the texts over
// the cover, says whether to lock, and hears whether the lock holds.
#include "station/locksupervisor.h"
#include "station/lockwindow.h"
#include "station/screenlock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcLock, "brimvale.station.lock")

class SupervisedLock final : public ScreenLock
{
public:
    explicit SupervisedLock(int socket) : m_socket(socket)
    {
        m_engaged = true;
        m_beat.setInterval(std::chrono::milliseconds(LockSupervisor::BeatMs));
        connect(&m_beat, &QTimer::timeout, this, &SupervisedLock::say);
        say();
    }

    ~SupervisedLock() override
    {
        m_heard.reset();
        ::close(m_socket);
    }

    void engage() override
    {
        attach();
        const bool changed = !m_engaged;
        m_engaged = true;
        if (changed)
            say();
        placeWindows();
        say();
    }

    void release() override
    {
        if (!m_engaged)
            return;
        m_engaged = false;
        for (auto& window : m_windows)
            window->hide();
        say();
    }

    bool held() const override { return m_held; }

    void setTexts(const LockTexts& texts) override
    {
        if (texts == m_texts)
            return;
        m_texts = texts;
        for (auto& window : m_windows)
            window->setTexts(texts);
    }

private:
    // What only the application can give: its screens and a loop to hear the lock in.
    void attach()
    {
        if (m_heard || !qGuiApp)
            return;
        connect(qGuiApp, &QGuiApplication::screenAdded, this, &SupervisedLock::placeWindows);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &SupervisedLock::placeWindows);
        m_heard = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
        connect(m_heard.get(), &QSocketNotifier::activated, this, &SupervisedLock::hear);
        m_beat.start();
    }

    void placeWindows()
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        while (m_windows.size() > std::size_t(screens.size()))
            m_windows.pop_back();
        for (qsizetype i = 0; i < screens.size(); ++i) {
            if (std::size_t(i) == m_windows.size()) {
                auto window = std::make_unique<LockWindow>();
                window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                       Qt::X11BypassWindowManagerHint);
                window->setTexts(m_texts);
                m_windows.push_back(std::move(window));
            }
            m_windows[std::size_t(i)]->setGeometry(screens[i]->geometry());
        }
        if (!m_engaged)
            return;
        for (auto& window : m_windows) {
            window->show();
            window->raise();
        }
        qCInfo(lcLock) << "lock shown";
    }

    // What this side wants, said again on every beat: the lock takes silence for a hang.
    void say()
    {
        QByteArray lines = m_engaged ? LockSupervisor::Line::Lock : LockSupervisor::Line::Unlock;
        lines += '\n';
        if (m_engaged && !m_windows.empty()) {
            lines += LockSupervisor::Line::Windows;
            for (const auto& window : m_windows) {
                if (window->isVisible())
                    lines += ' ' + QByteArray::number(quint64(window->winId()));
            }
            lines += '\n';
        }
        if (::send(m_socket, lines.constData(), std::size_t(lines.size()), MSG_NOSIGNAL) < 0 &&
            errno == EPIPE)
            QCoreApplication::exit(1);
    }

    void hear()
    {
        char bytes[1024];
        const ssize_t got = ::recv(m_socket, bytes, sizeof bytes, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
            // The lock is gone: these windows must not stay on without it.
            m_heard->setEnabled(false);
            QCoreApplication::exit(1);
            return;
        }
        if (got < 0)
            return;
        m_buffer.append(bytes, got);
        for (const QByteArray& line : LockSupervisor::takeLines(m_buffer)) {
            if (line.startsWith(LockSupervisor::Line::Held))
                setHeld(line.endsWith(" 1"));
        }
    }

    void setHeld(bool held)
    {
        if (held == m_held)
            return;
        m_held = held;
        qCInfo(lcLock) << (held ? "the lock holds" : "the lock does not hold");
        emit heldChanged(held);
    }

    int m_socket;
    std::unique_ptr<QSocketNotifier> m_heard;
    std::vector<std::unique_ptr<LockWindow>> m_windows;
    LockTexts m_texts;
    QByteArray m_buffer;
    QTimer m_beat;
    bool m_engaged = false;
    bool m_held = false;
};

} // namespace

std::unique_ptr<ScreenLock> ScreenLock::forPlatform()
{
    bool ok = false;
    const int socket = qEnvironmentVariableIntValue(LockSupervisor::DescriptorVariable, &ok);
    if (!ok || socket < 0)
        return nullptr;
    // The texts go on the server the lock holds, whatever the session prefers.
    qputenv("QT_QPA_PLATFORM", "xcb");
    return std::make_unique<SupervisedLock>(socket);
}
