/*
 * Implements the Messages boxes with Qt dialogs parented to the active window, each run through
 * runModalToOwner with its own Thai button texts. The three notices share showWithOk and differ
 * only in icon and title. The question box turns the dialog's result into Yes or No, and the input
 * box gives back the typed text.
 */
#include "widgets/boxmessages.h"

#include "widgets/windowparts.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString OkText = QStringLiteral("ตกลง");
const QString CancelText = QStringLiteral("ยกเลิก");
const QString YesText = QStringLiteral("ใช่");
const QString NoText = QStringLiteral("ไม่ใช่");

// Qt carries no Thai for its standard buttons: every box names its own. Each box is modal to the
// window it stands over only, so time-up alerts stay usable.
void showWithOk(QMessageBox::Icon icon, const QString& title, const QString& message)
{
    QMessageBox box(icon, title, message, QMessageBox::Ok, QApplication::activeWindow());
    box.button(QMessageBox::Ok)->setText(OkText);
    runModalToOwner(box);
}

} // namespace

void BoxMessages::showError(const QString& message)
{
    showWithOk(QMessageBox::Critical, ErrorTitle, message);
}

void BoxMessages::showInfo(const QString& message)
{
    // showInfo uses the Warning icon and showDone uses the Information icon, both under InfoTitle.
    showWithOk(QMessageBox::Warning, InfoTitle, message);
}

void BoxMessages::showDone(const QString& message)
{
    showWithOk(QMessageBox::Information, InfoTitle, message);
}

Messages::Answer BoxMessages::askYesNo(const QString& prompt, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, QuestionTitle, prompt, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(YesText);
    box.button(QMessageBox::No)->setText(NoText);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Escape answers No, and any result other than Yes is mapped to No.
    box.setEscapeButton(QMessageBox::No);
    return runModalToOwner(box) == QMessageBox::Yes ? Yes : No;
}

QString BoxMessages::inputBox(const QString& prompt, const QString& title)
{
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextEchoMode(QLineEdit::Normal);
    box.setOkButtonText(OkText);
    box.setCancelButtonText(CancelText);
    // Cancel gives an empty string, the same as accepting an empty field.
    return runModalToOwner(box) == QDialog::Accepted ? box.textValue() : QString();
}
