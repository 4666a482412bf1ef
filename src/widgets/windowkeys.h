#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

// Lets a window see key presses before the focused control does. The handler returns true for a
// key it has acted on; that key then goes no further.
class WindowKeys : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<bool(QKeyEvent*)>;
    static WindowKeys* install(QWidget* window, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowKeys(QWidget* window, Handler handler);
    QPointer<QWidget> m_window;
    Handler m_handler;
};
