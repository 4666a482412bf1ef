// The lock on an X server: an override-redirect window over each screen, raised above all others,
// and an active grab of the keyboard and pointer, so no key reaches the window manager or any other
// client (Alt+Tab, Alt+F4, the Windows key) and no click lands outside. The server's own keys
// (VT switching, Ctrl+Alt+Backspace) are turned off in its configuration.
#include "station/lockwindow.h"
#include "station/screenlock.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcLock, "brimvale.station.lock")

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

class X11ScreenLock final : public ScreenLock
{
public:
    explicit X11ScreenLock(xcb_connection_t* connection) : m_connection(connection)
    {
        m_retry.setInterval(std::chrono::milliseconds(50));
        connect(&m_retry, &QTimer::timeout, this, &X11ScreenLock::tryGrab);
        // Once held, the grab is asked for again now and then: the same client gets it at once,
        // and a window unmapped behind our back shows as a lost grab instead of a false "held".
        m_keep.setInterval(std::chrono::seconds(1));
        connect(&m_keep, &QTimer::timeout, this, &X11ScreenLock::keep);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, &X11ScreenLock::placeWindows);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &X11ScreenLock::placeWindows);
    }

    ~X11ScreenLock() override
    {
        if (m_engaged)
            ungrab();
    }

    void engage() override
    {
        if (m_engaged)
            return;
        m_engaged = true;
        placeWindows();
        m_retry.start();
        tryGrab();
    }

    void release() override
    {
        if (!m_engaged)
            return;
        m_engaged = false;
        m_retry.stop();
        m_keep.stop();
        ungrab();
        for (auto& window : m_windows)
            window->hide();
        setHeld(false);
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
    }

    bool grab()
    {
        if (m_windows.empty())
            return false;
        const auto window = static_cast<xcb_window_t>(m_windows.front()->winId());
        const auto keyboardCookie = xcb_grab_keyboard(m_connection, 0, window, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        const auto pointerCookie = xcb_grab_pointer(
            m_connection, 0, window,
            XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
        const std::unique_ptr<xcb_grab_keyboard_reply_t, FreeReply> keyboard(
            xcb_grab_keyboard_reply(m_connection, keyboardCookie, nullptr));
        const std::unique_ptr<xcb_grab_pointer_reply_t, FreeReply> pointer(
            xcb_grab_pointer_reply(m_connection, pointerCookie, nullptr));
        return keyboard && pointer && keyboard->status == XCB_GRAB_STATUS_SUCCESS &&
               pointer->status == XCB_GRAB_STATUS_SUCCESS;
    }

    void tryGrab()
    {
        if (!m_engaged || !grab())
            return;
        m_retry.stop();
        m_keep.start();
        qCInfo(lcLock) << "lock held";
        setHeld(true);
    }

    void keep()
    {
        for (auto& window : m_windows)
            window->raise();
        if (grab())
            return;
        qCWarning(lcLock) << "lost the grab; taking it again";
        m_keep.stop();
        setHeld(false);
        m_retry.start();
    }

    void ungrab()
    {
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    void setHeld(bool held)
    {
        if (held == m_held)
            return;
        m_held = held;
        emit heldChanged(held);
    }

    xcb_connection_t* m_connection;
    std::vector<std::unique_ptr<LockWindow>> m_windows;
    LockTexts m_texts;
    QTimer m_retry;
    QTimer m_keep;
    bool m_engaged = false;
    bool m_held = false;
};

} // namespace

std::unique_ptr<ScreenLock> ScreenLock::forPlatform()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11ScreenLock>(x11->connection());
}
