#include "station/x11lockholder.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcHolder, "brimvale.station.lock")

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Once held, the grab is asked for again now and then: the same client gets it at once, and one
// lost all the same (a server reset, another grab at the same moment) is taken again.
constexpr auto CheckEvery = std::chrono::milliseconds(1000);
// A grab refused because another client held the keyboard that moment is asked for again soon.
constexpr auto RetryEvery = std::chrono::milliseconds(10);

} // namespace

X11LockHolder::~X11LockHolder()
{
    // Closing the connection ends the grab and takes the cover away.
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11LockHolder::connect()
{
    if (m_connection)
        return true;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    m_root = screens.data->root;
    m_width = screens.data->width_in_pixels;
    m_height = screens.data->height_in_pixels;
    // The lock's own dark blue where the colours allow it.
    m_background = screens.data->root_depth == 24 ? 0x1d2b36 : screens.data->black_pixel;
    // The root's size changes with the monitors; a window its children stack over the cover is heard.
    const uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootEvents);
    makeCover();
    m_restack = true;
    qCInfo(lcHolder) << "connected to the display";
    return true;
}

int X11LockHolder::descriptor() const
{
    return m_connection ? xcb_get_file_descriptor(m_connection) : -1;
}

void X11LockHolder::drop()
{
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_cover = 0;
    m_held = false;
    qCWarning(lcHolder) << "lost the display; connecting again";
}

void X11LockHolder::readEvents()
{
    if (!m_connection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const auto type = event->response_type & 0x7f;
        if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (configure->window == m_root) {
                m_width = configure->width;
                m_height = configure->height;
                const uint32_t size[] = {m_width, m_height};
                xcb_configure_window(m_connection, m_cover,
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            }
            m_restack = true;
        } else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_CREATE_NOTIFY) {
            m_restack = true;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection))
        drop();
}

void X11LockHolder::setEngaged(bool engaged)
{
    if (engaged == m_engaged)
        return;
    m_engaged = engaged;
    m_restack = true;
    if (!m_connection)
        return;
    if (!engaged) {
        ungrab();
        xcb_unmap_window(m_connection, m_cover);
        xcb_flush(m_connection);
        m_held = false;
        qCInfo(lcHolder) << "lock let go";
    }
}

void X11LockHolder::setAbove(std::vector<xcb_window_t> windows)
{
    if (windows == m_above)
        return;
    m_above = std::move(windows);
    m_restack = true;
}

std::chrono::milliseconds X11LockHolder::nextTurn() const
{
    // A display not there yet (or not letting this account in yet) is asked again a little later.
    if (!m_connection)
        return std::chrono::milliseconds(250);
    if (m_engaged && !m_held)
        return RetryEvery;
    return std::chrono::milliseconds(250);
}

void X11LockHolder::keep()
{
    if (!connect() || !m_engaged)
        return;
    const auto now = Clock::now();
    if (m_held && now - m_lastCheck < CheckEvery && !m_restack)
        return;
    if (m_restack || !m_held || now - m_lastCheck >= CheckEvery) {
        if (!coverOnTop())
            putCoverOnTop();
        m_restack = false;
    }
    if (!m_held || now - m_lastCheck >= CheckEvery) {
        m_lastCheck = now;
        const bool held = grab();
        if (held && !m_held)
            qCInfo(lcHolder) << "lock held";
        else if (!held && m_held)
            qCWarning(lcHolder) << "lost the grab; taking it again";
        m_held = held;
    }
    xcb_flush(m_connection);
    if (xcb_connection_has_error(m_connection))
        drop();
}

bool X11LockHolder::grab()
{
    const auto keyboardCookie = xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    const auto pointerCookie =
        xcb_grab_pointer(m_connection, 0, m_root, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
    const Reply<xcb_grab_keyboard_reply_t> keyboard(
        xcb_grab_keyboard_reply(m_connection, keyboardCookie, nullptr));
    const Reply<xcb_grab_pointer_reply_t> pointer(
        xcb_grab_pointer_reply(m_connection, pointerCookie, nullptr));
    return keyboard && pointer && keyboard->status == XCB_GRAB_STATUS_SUCCESS &&
           pointer->status == XCB_GRAB_STATUS_SUCCESS;
}

void X11LockHolder::ungrab()
{
    xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(m_connection, XCB_CURRENT_TIME);
}

void X11LockHolder::makeCover()
{
    m_cover = xcb_generate_id(m_connection);
    const uint32_t values[] = {m_background, 1};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_cover, m_root, 0, 0, m_width, m_height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    static constexpr char Name[] = "brimvale-station";
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_cover, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof(Name) - 1, Name);
}

// The cover and then the lock's texts at the top of the stack, in that order, all mapped. Any client
// may unmap or restack another's window, and a program the customer left running could do so once
// the station locks: the grab keeps their input, and this puts the cover back over the screen.
bool X11LockHolder::coverOnTop()
{
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_window_t> wanted{m_cover};
    for (xcb_window_t window : m_above) {
        if (std::find(children, children + count, window) != children + count)
            wanted.push_back(window);
    }
    if (count < int(wanted.size()) ||
        !std::equal(wanted.begin(), wanted.end(), children + count - int(wanted.size())))
        return false;
    for (xcb_window_t window : wanted) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
    }
    return true;
}

void X11LockHolder::putCoverOnTop()
{
    const uint32_t top = XCB_STACK_MODE_ABOVE;
    xcb_map_window(m_connection, m_cover);
    xcb_configure_window(m_connection, m_cover, XCB_CONFIG_WINDOW_STACK_MODE, &top);
    xcb_window_t below = m_cover;
    for (xcb_window_t window : m_above) {
        // A window of the texts that is already gone only earns an error, which is dropped.
        const uint32_t above[] = {below, XCB_STACK_MODE_ABOVE};
        xcb_map_window(m_connection, window);
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                             above);
        below = window;
    }
}
