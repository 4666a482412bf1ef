/*
 * Builds the stations' group of the settings window. The constructor reads the link settings from
 * the counter's database once and puts them in the fields, and settings() reads the fields back
 * out for the window to save. The list shows only stations whose enrolment is not revoked.
 * loadStations rebuilds it after construction, after setLinkText and after each forget or enrol,
 * so its texts and minimum width follow the database. Forgetting and enrolling both go through
 * Enrolment, whose Outcome message is shown either as done or as an error.
 */
#include "desk/setup/stationsetuppanel.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "base/messages.h"
#include "base/stations.h"
#include "domain/operatorsession.h"
#include "domain/permissions.h"
#include "domain/stationboard.h"
#include "domain/stationenrolments.h"
#include "service/enrolment.h"
#include "store/connection.h"
#include "widgets/fieldentry.h"
#include "widgets/linkmarks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>

namespace {
// The grace spin box's upper bound: 24 × 60 = 1440 minutes, one day.
constexpr int LongestGraceMinutes = 24 * 60;
}

QString StationSetupPanel::ForgetPrompt(const QString& stationText)
{
    return QStringLiteral(
               "ต้องการถอนการลงทะเบียนเครื่อง %1 หรือไม่\nเครื่องนี้จะเชื่อมต่อกับเคาน์เตอร์ไม่ได้อีกจนกว่าจะลงทะเบียนใหม่")
        .arg(stationText);
}

QString StationSetupPanel::EnrolPrompt(int count)
{
    // %1 is the current station count as Stations::number formats it, so the prompt follows the
    // count saved in the database.
    return QStringLiteral("หมายเลขเครื่องที่จะลงทะเบียน (01 ถึง %1)").arg(Stations::number(count));
}

// Until setLinkText is called, each station's link column shows the fixed text from the default
// m_linkText.
StationSetupPanel::StationSetupPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("เครื่องลูก"), parent), m_linkText([](int) { return QStringLiteral("ไม่ทราบ"); })
{
    setObjectName(QStringLiteral("fraStations"));
    m_cboAtEnd = new QComboBox(this);
    m_cboAtEnd->setObjectName(QStringLiteral("cboAtEnd"));
    // Each item carries its AtEnd value as int data, so loading finds the item by that data and
    // settings() converts it back; the items' order doesn't matter.
    m_cboAtEnd->addItem(QStringLiteral("ล็อกเครื่อง"), int(StationLinkSettings::AtEnd::Lock));
    m_cboAtEnd->addItem(QStringLiteral("เตือนอย่างเดียว"), int(StationLinkSettings::AtEnd::Warn));
    m_spnGrace = new QSpinBox(this);
    m_spnGrace->setObjectName(QStringLiteral("spnGrace"));
    m_spnGrace->setRange(1, LongestGraceMinutes);
    m_spnGrace->setSuffix(QStringLiteral(" นาที"));
    m_spnPort = new QSpinBox(this);
    m_spnPort->setObjectName(QStringLiteral("spnPort"));
    // 1..65535 keeps every value within quint16, which settings() casts to.
    m_spnPort->setRange(1, 65535);
    // No group separator, so port 8080 reads as 8080 and not 8,080.
    m_spnPort->setGroupSeparatorShown(false);
    m_txtAddress = new QLineEdit(this);
    m_txtAddress->setObjectName(QStringLiteral("txtStationAddress"));
    m_txtAddress->setPlaceholderText(QStringLiteral("ว่างไว้ = ชื่อเครื่องนี้"));
    FieldEntry::install(m_txtAddress, FieldEntry::Standard, 253);
    // Off by default: a shop's other networks (guests' Wi-Fi, a second card) can't reach the service.
    m_chkEveryNetwork = new QCheckBox(QStringLiteral("รับการเชื่อมต่อจากทุกเครือข่าย"), this);
    m_chkEveryNetwork->setObjectName(QStringLiteral("chkEveryNetwork"));

    m_lstStations = new QTreeWidget(this);
    m_lstStations->setObjectName(QStringLiteral("lstStations"));
    m_lstStations->setHeaderLabels(
        {QStringLiteral("เครื่อง"), QStringLiteral("ลงทะเบียนเมื่อ"), QStringLiteral("การเชื่อมต่อ")});
    m_lstStations->setRootIsDecorated(false);
    m_lstStations->setMaximumHeight(140);
    m_lstStations->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_cmdForget = new QPushButton(QStringLiteral("ถอนการลงทะเบียน"), this);
    m_cmdForget->setObjectName(QStringLiteral("cmdForget"));
    // Disabled until a row is selected; the selection signal connected below keeps it in step.
    m_cmdForget->setEnabled(false);
    connect(m_lstStations, &QTreeWidget::itemSelectionChanged, this,
            [this] { m_cmdForget->setEnabled(!m_lstStations->selectedItems().isEmpty()); });
    connect(m_cmdForget, &QPushButton::clicked, this, &StationSetupPanel::forgetSelected);
    m_cmdEnrol = new QPushButton(QStringLiteral("ลงทะเบียนเครื่อง…"), this);
    m_cmdEnrol->setObjectName(QStringLiteral("cmdEnrol"));
    connect(m_cmdEnrol, &QPushButton::clicked, this, &StationSetupPanel::enrolStation);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("เมื่อครบเวลาที่จอง :"), m_cboAtEnd);
    form->addRow(QStringLiteral("ขาดการเชื่อมต่อ ใช้ต่อได้อีก :"), m_spnGrace);
    form->addRow(QStringLiteral("พอร์ตบริการเครื่องลูก :"), m_spnPort);
    form->addRow(QStringLiteral("ที่อยู่บริการ (ในชุดลงทะเบียน) :"), m_txtAddress);
    form->addRow(QString(), m_chkEveryNetwork);
    form->addRow(QStringLiteral("เครื่องที่ลงทะเบียน :"), m_lstStations);
    form->addRow(QStringLiteral("เครื่องหมายบนกระดาน :"), LinkMarks::legend(this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdEnrol);
    buttons->addWidget(m_cmdForget);
    form->addRow(buttons);

    // Read only here; the fields are never refreshed from the database afterwards, so what the
    // operator types stays until the window saves it.
    const StationLinkSettings settings = LoadStationLinkSettings(CounterConnection());
    m_cboAtEnd->setCurrentIndex(m_cboAtEnd->findData(int(settings.atEnd)));
    // QSpinBox::setValue clamps, so a stored grace outside 1..1440 shows, and is later saved, as
    // the nearest bound.
    m_spnGrace->setValue(settings.graceMinutes);
    m_spnPort->setValue(settings.port);
    m_txtAddress->setText(settings.address);
    m_chkEveryNetwork->setChecked(settings.everyNetwork);
    // Fills the list with the default link text; setLinkText fills it again later.
    loadStations();
}

StationLinkSettings StationSetupPanel::settings() const
{
    StationLinkSettings settings;
    settings.atEnd = StationLinkSettings::AtEnd(m_cboAtEnd->currentData().toInt());
    settings.graceMinutes = m_spnGrace->value();
    settings.port = quint16(m_spnPort->value());
    // Trimmed, so an address made only of spaces saves as empty.
    settings.address = m_txtAddress->text().trimmed();
    settings.everyNetwork = m_chkEveryNetwork->isChecked();
    return settings;
}

void StationSetupPanel::setLinkText(std::function<QString(int)> linkText)
{
    m_linkText = std::move(linkText);
    // Rebuilt at once, so the link column and the width derived from it use the new text.
    loadStations();
}

void StationSetupPanel::loadStations()
{
    m_lstStations->clear();
    // Revoked enrolments come back in the list too; they are skipped, so only live enrolments are
    // shown.
    for (const StationEnrolment& enrolment : StationEnrolments::list(CounterConnection())) {
        if (!enrolment.revoked.isNull())
            continue;
        // A station has one good certificate at most: a new one revokes the earlier.
        const int station = enrolment.comId.toInt();
        auto* item =
            new QTreeWidgetItem(m_lstStations, {Stations::boardText(station),
                                                ThaiDateTimeText(enrolment.enrolled), m_linkText(station)});
        // The station number rides on the first column's UserRole, so forgetSelected reads it back
        // without parsing the board text.
        item->setData(0, Qt::UserRole, station);
    }
    // Wide enough for every column whole: a cut link text ("…ล่าสุด 00:0…") tells nothing.
    const QFontMetrics metrics(m_lstStations->font());
    // Room per column: the focus-frame margin plus one on each side, plus 8 pixels. With a margin
    // metric of 2 that is 2 × 3 + 8 = 14.
    const int margin =
        2 * (m_lstStations->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_lstStations) + 1) +
        8;
    // Frame on both sides plus room for a vertical scroll bar, which the 140-pixel height can call
    // for. With frame 1 and scroll bar 16 the width starts at 18; columns whose widest texts are
    // 40, 120 and 200 then add 54 + 134 + 214, giving 420.
    int width = 2 * m_lstStations->frameWidth() +
                m_lstStations->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_lstStations);
    for (int column = 0; column < m_lstStations->columnCount(); ++column) {
        // The header text counts too, so an empty list is still as wide as its headings.
        int widest = metrics.horizontalAdvance(m_lstStations->headerItem()->text(column));
        for (int row = 0; row < m_lstStations->topLevelItemCount(); ++row)
            widest =
                std::max(widest, metrics.horizontalAdvance(m_lstStations->topLevelItem(row)->text(column)));
        width += widest + margin;
    }
    m_lstStations->setMinimumWidth(width);
}

void StationSetupPanel::forgetSelected()
{
    const QList<QTreeWidgetItem*> selected = m_lstStations->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected row is forgotten.
    const int station = selected.first()->data(0, Qt::UserRole).toInt();
    if (AskYesNo(ForgetPrompt(Stations::boardText(station)), false) != Messages::Yes)
        return;
    const Enrolment::Outcome outcome = Enrolment::forget(CounterConnection(), station, Clock::now());
    if (outcome.done)
        ShowDone(outcome.message);
    else
        ShowError(outcome.message);
    // Reloaded whatever the outcome, so the list shows what the database now holds.
    loadStations();
}

void StationSetupPanel::enrolStation()
{
    // The command line asks an owner's name and password; here the owner is the one logged in.
    if (const std::optional<QString> refusal =
            Permissions::refusal(OperatorSession::current().role, OwnerCommand::EnrolStation)) {
        ShowError(*refusal);
        return;
    }
    Connection& db = CounterConnection();
    // The prompt's range comes from the saved station count; an empty answer ends here.
    const QString typed = InputBox(EnrolPrompt(ReadStationCount(db)), EnrolTitle).trimmed();
    if (typed.isEmpty())
        return;
    // Anything but a number of at most two characters becomes 0: "5" and "05" give 5, while "105"
    // and "ab" give 0. Enrolment::refusal then judges that number like any other.
    bool number = false;
    int station = typed.toInt(&number);
    if (!number || typed.size() > 2)
        station = 0;
    // Refused before the operator goes looking for a stick.
    if (const std::optional<QString> refusal = Enrolment::refusal(db, station)) {
        ShowError(*refusal);
        return;
    }
    // A chooser set through setFolderChooser replaces the dialog; otherwise Qt's own non-native
    // folder dialog opens at the home folder.
    const QString chosen =
        m_chooseFolder
            ? m_chooseFolder(this, FolderCaption)
            : QFileDialog::getExistingDirectory(this, FolderCaption, QDir::homePath(),
                                                QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return;
    // The bundle goes into a subfolder of the chosen folder, named by the station's board text.
    const QString bundle = QDir(chosen).filePath(Stations::boardText(station));
    // The authority's folder is derived from the database's path.
    const Enrolment::Outcome outcome =
        Enrolment::enrol(db, Enrolment::authorityFolder(db.path()), station, bundle, Clock::now());
    if (!outcome.done) {
        ShowError(outcome.message);
        return;
    }
    // Reloaded before the message, so the new station is already listed.
    loadStations();
    // The message is the outcome, what Enrolment::takenUp reports, a heading naming the station,
    // then the next steps one per line.
    ShowDone(outcome.message + QLatin1Char('\n') + Enrolment::takenUp(db.path()) +
             QStringLiteral("\n\nที่เครื่อง %1:\n").arg(Stations::boardText(station)) +
             Enrolment::nextSteps(station, bundle).join(QLatin1Char('\n')));
}
