#include "desk/board/quietalert.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

QMessageBox* QuietAlert::open(QWidget* owner, const QString& objectName, const QString& title,
                              const QString& text, const QString& whatNext)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, owner);
    alert->setObjectName(objectName);
    alert->setInformativeText(whatNext);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setAttribute(Qt::WA_ShowWithoutActivating);
    alert->setWindowModality(Qt::NonModal);
    alert->button(QMessageBox::Ok)->setText(QStringLiteral("ตกลง"));
    // Created before it is shown, so that it is not made transient for the owner: a dialog open
    // on the owner then blocks neither it nor the keys of that dialog.
    alert->winId();
    if (QWindow* handle = alert->windowHandle())
        handle->setTransientParent(nullptr);
    alert->show();
    if (QWindow* handle = alert->windowHandle())
        handle->setTransientParent(nullptr);
    alert->raise();
    return alert;
}
