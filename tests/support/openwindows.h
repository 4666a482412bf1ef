#pragma once

#include <QApplication>
#include <QStringList>
#include <QWidget>

// The names of the top-level windows still shown: a window test ends with none.
inline QStringList openWindows()
{
    QStringList names;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            names << (widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                      : widget->objectName());
    }
    return names;
}
