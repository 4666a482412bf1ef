/*
 * Builds and runs the setup dialog. It holds the shop's name, address, rent rate, minimum rent and
 * station count in a grid, a full-reset check box and the station panel; other panels can be added
 * through addPanel. The constructor builds the window and then fills the fields from the stored
 * settings. Save can come from the toolbar, F2, or Enter in the station-count field. It checks the
 * name, the station count and every added panel, asks for confirmation, and stores the settings
 * and station setup. It then lets each panel save, signals a changed station board, runs the full
 * reset if ticked, and accepts.
 */
#include "desk/setup/frmsetup.h"

#include "base/clock.h"
#include "base/messages.h"
#include "desk/setup/stationsetuppanel.h"
#include "domain/fullreset.h"
#include "domain/operatorsession.h"
#include "domain/permissions.h"
#include "domain/shopsettings.h"
#include "store/connection.h"
#include "widgets/fieldentry.h"
#include "widgets/windowkeys.h"
#include "widgets/windowparts.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Puts a right-aligned caption in column 0 and the field in column 1. With no unit text the field
// spans columns 1 and 2; otherwise the field is capped at 90 pixels and the unit text sits in
// column 2.
QLineEdit* addField(QGridLayout* grid, int row, const QString& name, const QString& label, const QString& unit,
                    Qt::Alignment alignment, QWidget* parent)
{
    auto* caption = new QLabel(label, parent);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAlignment(alignment | Qt::AlignVCenter);
    caption->setBuddy(field);
    grid->addWidget(caption, row, 0);
    if (unit.isEmpty()) {
        grid->addWidget(field, row, 1, 1, 2);
    } else {
        field->setMaximumWidth(90);
        grid->addWidget(field, row, 1);
        grid->addWidget(new QLabel(unit, parent), row, 2);
    }
    return field;
}

} // namespace

frmSetup::frmSetup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("กำหนดค่าเริ่มต้น"));
    buildWindow();
    loadSettings();
}

void frmSetup::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    // Kept so that addPanel can insert panels above the stretch that ends this layout.
    m_layout = layout;

    m_toolbar1 = makeCommandBar(
        QStringLiteral("Toolbar1"),
        {{QStringLiteral("Save"), QStringLiteral("บันทึก"), QStringLiteral("[F2] - บันทึกข้อมูล"), QStringLiteral("save")},
         {QStringLiteral("Cancel"), QStringLiteral(" ยกเลิก  "), QStringLiteral("[ESC] - ยกเลิก"), QStringLiteral("cancel")}},
        this, Qt::ToolButtonTextBesideIcon);
    connect(m_toolbar1, &QToolBar::actionTriggered, this,
            [this](QAction* action) { toolbarClick(action->objectName()); });
    layout->addWidget(m_toolbar1);

    layout->addWidget(makeTitleLabel(QStringLiteral("ค่าเริ่มต้น"), QStringLiteral("lblHeading"), this));

    auto* grid = new QGridLayout;
    m_txtCafe = addField(grid, 0, QStringLiteral("txtCafe"), QStringLiteral("ชื่อร้าน :"), QString(), Qt::AlignLeft,
                         this);
    m_txtAddr = addField(grid, 1, QStringLiteral("txtAddr"), QStringLiteral("ที่อยู่ :"), QString(), Qt::AlignLeft,
                         this);
    m_txtRentRate = addField(grid, 2, QStringLiteral("txtRentRate"), QStringLiteral("อัตราค่าเช่า(ทั่วไป) :"),
                             QStringLiteral("บาท/ชม."), Qt::AlignHCenter, this);
    m_txtMinAmt = addField(grid, 3, QStringLiteral("txtMinAmt"), QStringLiteral("ค่าเช่าขั้นต่ำ(ทั่วไป) :"),
                           QStringLiteral("บาท"), Qt::AlignHCenter, this);
    m_txtComNum = addField(grid, 4, QStringLiteral("txtComNum"), QStringLiteral("จำนวนเครื่องคอม :"),
                           QStringLiteral("เครื่อง (ไม่เกิน 54 เครื่อง)"), Qt::AlignHCenter, this);
    // Column 2 takes the spare width, so the capped numeric fields keep their unit text beside
    // them while the name and address fields widen with the window.
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    m_check1 = new QCheckBox(QStringLiteral("ล้างข้อมูลทั้งหมดเพื่อเริ่มต้นใช้ระบบใหม่"), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    layout->addWidget(m_check1);
    m_stations = new StationSetupPanel(this);
    layout->addWidget(m_stations);
    layout->addStretch(1);

    // The limits are for typing; stored values show whole.
    FieldEntry::install(m_txtCafe, FieldEntry::Standard, 100);
    FieldEntry::install(m_txtAddr, FieldEntry::Standard, 100);
    FieldEntry::install(m_txtRentRate, FieldEntry::Numeric, 5);
    FieldEntry::install(m_txtMinAmt, FieldEntry::Numeric, 5);
    // Enter in the station-count field runs save through the enterPressed signal.
    connect(FieldEntry::install(m_txtComNum, FieldEntry::Numeric | FieldEntry::EnterToOwner, 5),
            &FieldEntry::enterPressed, this, &frmSetup::save);

    setTabOrder(m_txtCafe, m_txtAddr);
    setTabOrder(m_txtAddr, m_txtRentRate);
    setTabOrder(m_txtRentRate, m_txtMinAmt);
    setTabOrder(m_txtMinAmt, m_txtComNum);
    setTabOrder(m_txtComNum, m_check1);
    m_txtCafe->setFocus();

    WindowKeys::install(this, [this](QKeyEvent* event) { return handleKey(event->key()); });
    // The width starts at 520 and the height fits the built contents; addPanel fits the height
    // again each time a panel is added.
    resize(520, sizeHint().height());
}

void frmSetup::addPanel(QWidget* panel, std::function<bool()> checkInput, std::function<void()> save)
{
    // Above the stretch that keeps the fields at the top.
    m_layout->insertWidget(m_layout->count() - 1, panel);
    // save() calls every checkInput, in this order, before asking for confirmation, and calls
    // every panel's save after the shop settings are stored.
    m_panels.append({std::move(checkInput), std::move(save)});
    resize(width(), sizeHint().height());
}

void frmSetup::setLinkText(std::function<QString(int)> linkText)
{
    m_stations->setLinkText(std::move(linkText));
}

void frmSetup::loadSettings()
{
    const std::optional<ShopSettings> settings = ShopSetup::LoadSettings(CounterConnection());
    // With no stored settings the fields stay empty, and save refuses until a name is typed.
    if (!settings)
        return;
    m_txtCafe->setText(settings->cafeName);
    m_txtAddr->setText(settings->cafeAddress);
    m_txtRentRate->setText(settings->rentRate.toPlainString());
    m_txtMinAmt->setText(settings->minRentAmt.toPlainString());
    m_txtComNum->setText(QString::number(settings->stationCount));
}

bool frmSetup::handleKey(int key)
{
    if (key == Qt::Key_F2) {
        toolbarClick(QStringLiteral("Save"));
        return true;
    }
    if (key == Qt::Key_Escape) {
        toolbarClick(QStringLiteral("Cancel"));
        return true;
    }
    return false;
}

void frmSetup::toolbarClick(const QString& key)
{
    if (key == QLatin1String("Save"))
        save();
    else if (key == QLatin1String("Cancel"))
        reject();
}

void frmSetup::save()
{
    if (m_txtCafe->text().trimmed().isEmpty()) {
        ShowError(NameMissing);
        m_txtCafe->setFocus();
        return;
    }
    // A count below one or above the maximum is not refused: the operator is told, and the field
    // is set to the corrected count, which is what gets stored if the save is confirmed.
    const ShopSetup::StationCountCheck count = ShopSetup::CheckStationCount(m_txtComNum->text());
    if (count.correction == ShopSetup::StationCountCheck::BelowOne) {
        ShowError(CountTooLow);
        m_txtComNum->setText(QString::number(count.count));
    } else if (count.correction == ShopSetup::StationCountCheck::AboveMax) {
        ShowError(CountTooHigh);
        m_txtComNum->setText(QString::number(count.count));
    }
    // A panel returning false stops the save with no message from here, so a panel's checkInput
    // has to tell the operator itself; later panels are then not checked.
    for (const Panel& panel : std::as_const(m_panels)) {
        if (!panel.checkInput())
            return;
    }
    // Nothing is written before this Yes, and all checks run first, so a refused input never
    // reaches the question.
    if (AskYesNo(SavePrompt, true) != Messages::Yes)
        return;

    const ShopSettings settings = ShopSettings::fromTexts(m_txtCafe->text(), m_txtAddr->text(), m_txtRentRate->text(),
                                                          m_txtMinAmt->text(), m_txtComNum->text());
    // The station panel's settings are stored together with the shop settings; the flag returned
    // here decides whether stationBoardChanged is emitted.
    const bool countChanged = ShopSetup::SaveSettings(CounterConnection(), settings, m_stations->settings());
    // Panels save only after the shop settings are stored, in the order they were added.
    for (const Panel& panel : std::as_const(m_panels))
        panel.save();
    if (countChanged)
        emit stationBoardChanged();
    // The reset runs after everything else has been saved, and the dialog is accepted whatever the
    // reset's outcome, including a refusal or a wrong code.
    if (m_check1->isChecked())
        runFullReset();
    accept();
}

void frmSetup::runFullReset()
{
    // The role check comes before any question, so an operator who may not reset is told why and
    // is asked nothing.
    if (const std::optional<QString> refusal =
            Permissions::refusal(OperatorSession::current().role, OwnerCommand::FullReset)) {
        ShowError(*refusal);
        return;
    }
    // When the query returns a question, any answer but Yes ends the reset here; when it returns
    // none, the reset goes ahead without asking.
    if (const std::optional<QString> running = FullReset::RunningRentalsQuestion(CounterConnection());
        running && AskYesNo(*running, false) != Messages::Yes)
        return;
    // The text typed in the input box goes to FullReset::Run, whose single outcome is handled by
    // the switch below.
    const FullReset::Result result =
        FullReset::Run(CounterConnection(), InputBox(ResetPrompt, ResetTitle), Clock::now());
    switch (result.outcome) {
    case FullReset::Result::NotConfirmed:
        // Nothing is shown when the reset was not confirmed.
        break;
    case FullReset::Result::WrongCode:
        ShowInfo(ResetWrongCode);
        break;
    case FullReset::Result::BackupFailed:
        // The backup path is shown with the platform's own separators, followed by the error on
        // the next line.
        ShowError(QStringLiteral("ไม่สามารถล้างข้อมูลได้  เนื่องจากสำรองฐานข้อมูลไว้ที่ %1 ไม่ได้\n%2")
                      .arg(QDir::toNativeSeparators(result.backupPath), result.error));
        break;
    case FullReset::Result::OthersConnected:
        ShowError(QStringLiteral("ไม่สามารถล้างข้อมูลได้  เนื่องจากยังมีโปรแกรมที่เครื่องอื่นเชื่อมต่อฐานข้อมูลนี้อยู่ %1 เครื่อง\n"
                                 "ให้ปิดโปรแกรมที่เครื่องอื่นทุกเครื่องก่อน แล้วจึงล้างข้อมูลอีกครั้ง")
                      .arg(result.otherCounters));
        break;
    case FullReset::Result::Cleared:
        // Only a completed reset emits stationBoardChanged here, so whoever opened the window can
        // redraw the board.
        emit stationBoardChanged();
        ShowInfo(ResetDone);
        break;
    }
}
