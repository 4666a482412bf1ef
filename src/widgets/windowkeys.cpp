#include "widgets/windowkeys.h"

#include <QApplication>
#include <QKeyEvent>

WindowKeys::WindowKeys(QWidget* window, Handler handler)
    : QObject(window), m_window(window), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

WindowKeys* WindowKeys::install(QWidget* window, Handler handler)
{
    return new WindowKeys(window, std::move(handler));
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_window || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Only keys meant for this window: not those of a dialog or alert it has opened.
    if (widget->window() != m_window)
        return false;
    return m_handler(static_cast<QKeyEvent*>(event));
}
