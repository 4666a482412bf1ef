#pragma once

#include "desk/members/maintenancewindow.h"
#include "widgets/recordlistmodel.h"

#include <QAction>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QTreeView>

#include <functional>

// Small helpers for the tests of the member windows.
namespace WindowTesting {

// A key as the operator types it: to the focused control of the window (the window itself when
// nothing in it has the focus).
inline void press(QWidget* window, Qt::Key key)
{
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window)
        target = window;
    QTest::keyClick(target, key);
}

// Types a text character by character, Thai included (the key-click helpers know only Latin-1).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A double-click as a real mouse gives it: a click, then the double-click event.
inline void doubleClick(QWidget* viewport, QPoint at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

inline QStringList row(const RecordListModel* model, int r)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells << model->text(r, c);
    return cells;
}

inline QStringList codes(const RecordListModel* model)
{
    QStringList list;
    for (int r = 0; r < model->rowCount(); ++r)
        list << model->text(r, 0);
    return list;
}

inline QStringList enabledButtons(const MaintenanceWindow& window)
{
    QStringList keys;
    const QList<QAction*> actions = window.toolbar()->actions();
    for (const QAction* action : actions) {
        if (action->isEnabled())
            keys << action->objectName();
    }
    return keys;
}

inline void makeCurrent(const MaintenanceWindow& window, int r)
{
    window.list()->setCurrentIndex(window.records()->index(r, 0));
}

inline bool isSelected(const MaintenanceWindow& window, int r)
{
    return window.list()->selectionModel()->isRowSelected(r, QModelIndex());
}

// Runs `act` on the modal window of type T as soon as one is open (the code that opens it waits in
// its own event loop meanwhile). `done` tells whether it ran.
template <typename T>
void whenModal(std::function<void(T*)> act, bool* done)
{
    *done = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, done] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *done = true;
            act(window);
        }
    });
    timer->start();
}

} // namespace WindowTesting
