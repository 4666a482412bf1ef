// The lock on an X server: an active grab of the keyboard and pointer on the root window, so no key
// reaches the window manager or any other client (Alt+Tab, Alt+F4, the Windows key) and no click
// lands outside, and an override-redirect window over each screen, raised above all others. The
// grab is taken on a connection of the lock's own, opened before the toolkit loads its plugins and
// fonts, so it holds within moments of the start; the windows come once the application is there.
// The server's own keys (VT switching, Ctrl+Alt+Backspace) are turned off in its configuration.
#include "station/lockwindow.h"
#include "station/screenlock.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QSocketNotifier>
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
    X11ScreenLock(xcb_connection_t* connection, xcb_window_t root) : m_connection(connection), m_root(root)
    {
        m_retry.setInterval(std::chrono::milliseconds(50));
        connect(&m_retry, &QTimer::timeout, this, &X11ScreenLock::tryGrab);
        // Once held, the grab is asked for again now and then: the same client gets it at once, and
        // one lost all the same (a server reset, another grab at the same moment) is taken again.
        m_keep.setInterval(std::chrono::seconds(1));
        connect(&m_keep, &QTimer::timeout, this, &X11ScreenLock::keep);
        // Engaged from the start: the timers and windows follow in engage(), once there is an
        // application to run them.
        m_engaged = true;
        if (grab()) {
            m_held = true;
            qCInfo(lcLock) << "lock held";
        }
    }

    ~X11ScreenLock() override
    {
        // The notifier goes while its descriptor is still open; closing the connection ends the grab.
        m_events.reset();
        xcb_disconnect(m_connection);
    }

    void engage() override
    {
        attach();
        if (m_engaged && (m_retry.isActive() || m_keep.isActive()))
            return;
        m_engaged = true;
        placeWindows();
        if (m_held) {
            m_keep.start();
            return;
        }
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
    // What only the application can give: its screens, and a loop to hear the lock's connection in.
    void attach()
    {
        if (m_events || !qGuiApp)
            return;
        connect(qGuiApp, &QGuiApplication::screenAdded, this, &X11ScreenLock::placeWindows);
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &X11ScreenLock::placeWindows);
        // The keys and clicks the grab takes come to this connection; they are read and dropped.
        m_events =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
        connect(m_events.get(), &QSocketNotifier::activated, this, &X11ScreenLock::drain);
    }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
        if (xcb_connection_has_error(m_connection) && m_events)
            m_events->setEnabled(false);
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

    bool grab()
    {
        const auto keyboardCookie = xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        const auto pointerCookie = xcb_grab_pointer(
            m_connection, 0, m_root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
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
        if (!m_engaged)
            return;
        cover();
        if (!grab())
            return;
        m_retry.stop();
        m_keep.start();
        qCInfo(lcLock) << "lock held";
        setHeld(true);
    }

    void keep()
    {
        drain();
        cover();
        if (grab())
            return;
        qCWarning(lcLock) << "lost the grab; taking it again";
        m_keep.stop();
        setHeld(false);
        m_retry.start();
    }

    // Any client of the server may unmap or restack another's window, and a program the customer
    // left running could do so once the station locks: the grab keeps their input, and this puts
    // the cover back over the screen. Mapping a window already mapped does nothing.
    void cover()
    {
        for (auto& window : m_windows) {
            if (!window->isVisible())
                continue;
            xcb_map_window(m_connection, xcb_window_t(window->winId()));
            window->raise();
        }
        xcb_flush(m_connection);
    }

    void ungrab()
    {
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        drain();
    }

    void setHeld(bool held)
    {
        if (held == m_held)
            return;
        m_held = held;
        emit heldChanged(held);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    std::unique_ptr<QSocketNotifier> m_events;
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
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // The lock's windows go on the server that holds the grab, whatever the session prefers.
    qputenv("QT_QPA_PLATFORM", "xcb");
    return std::make_unique<X11ScreenLock>(connection, screens.data->root);
}
