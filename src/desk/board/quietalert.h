#pragma once

#include <QString>

class QMessageBox;
class QWidget;

// An alert of the counter's that must not cut into the operator's typing: a window of owner's of
// its own (no dialog open on the owner blocks it), shown above the others without taking the
// focus, so that the keys being typed land where they were going. The operator reaches it with a
// click, or from the task list. Released on closing.
namespace QuietAlert {
QMessageBox* open(QWidget* owner, const QString& objectName, const QString& title, const QString& text,
                  const QString& whatNext);
}
