#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <vector>

// The lock itself on an X server, on a connection of its own and without the toolkit: an active
// grab of the keyboard and pointer on the root window, so no key reaches the window manager or any
// other client and no click lands outside, and a plain override-redirect window over the whole
// screen, kept on top. Any client of the server may end another's connection (xkill), and the
// toolkit ends the process when its own one breaks; this connection is opened again at once when
// it breaks, and the grab and the cover taken again.
class X11LockHolder
{
public:
    using Clock = std::chrono::steady_clock;

    X11LockHolder() = default;
    ~X11LockHolder();
    X11LockHolder(const X11LockHolder&) = delete;
    X11LockHolder& operator=(const X11LockHolder&) = delete;

    // Connects when not connected: false while the server is not there or refuses this account.
    bool connect();
    // The connection's descriptor to wait on; -1 without a connection.
    int descriptor() const;
    // Reads what came on the connection: the keys and clicks the grab takes are dropped, and a
    // window moved over the cover puts it back on top. A broken connection is let go of here.
    void readEvents();
    // Locked: keep the grab and the cover; unlocked: let both go.
    void setEngaged(bool engaged);
    bool engaged() const { return m_engaged; }
    // Other windows (the lock's texts) that stay just above the cover while it is up.
    void setAbove(std::vector<xcb_window_t> windows);
    // The work of each turn: connect again, take the grab while it is not held, and now and then
    // check that it still is and that nothing covers the cover.
    void keep();
    // The keyboard and pointer held and the cover up.
    bool held() const { return m_held; }
    // How long to wait before the next turn at most.
    std::chrono::milliseconds nextTurn() const;
    xcb_window_t cover() const { return m_cover; }

private:
    void drop();
    bool grab();
    void ungrab();
    void makeCover();
    void putCoverOnTop();
    bool coverOnTop();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_cover = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint32_t m_background = 0;
    std::vector<xcb_window_t> m_above;
    bool m_engaged = true;
    bool m_held = false;
    bool m_restack = true;
    Clock::time_point m_lastCheck;
};
