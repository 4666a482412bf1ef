/*
 * Shows the operator's messages as Qt message and input boxes parented to the active window; each
 * call blocks until its box closes.
 */
#include "common/boxmessages.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

void BoxMessages::showError(const QString& message)
{
    QMessageBox::critical(QApplication::activeWindow(), ErrorTitle, message);
}

void BoxMessages::showInfo(const QString& message)
{
    QMessageBox::warning(QApplication::activeWindow(), InfoTitle, message);
}

Messages::Answer BoxMessages::askYesNo(const QString& prompt, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, QuestionTitle, prompt, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Escape or closing the box answers No, whichever button is the default.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Yes : No;
}

QString BoxMessages::inputBox(const QString& prompt, const QString& title)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal,
                                               QString(), &ok);
    // Cancel gives an empty text, the same as confirming an empty field.
    return ok ? text : QString();
}
