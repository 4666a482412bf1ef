#include "desk/board/frmrent.h"

#include "desk/board/frmcomin.h"
#include "desk/board/frmpaycom.h"
#include "base/stations.h"
#include "desk/board/frmshowmessage.h"
#include "domain/rentals.h"
#include "desk/board/stationbuttonbar.h"
#include "base/clock.h"
#include "base/formatting.h"
#include "base/messages.h"
#include "store/connection.h"
#include "widgets/windowkeys.h"
#include "widgets/windowparts.h"
#include "desk/board/boardcharges.h"
#include "domain/countersettings.h"
#include "desk/board/receiptprinting.h"
#include "store/changenotifier.h"
#include "store/datamessages.h"
#include "store/dbvalues.h"
#include "store/serverlink.h"
#include "domain/statementpurge.h"
#include "desk/members/frmfindmem.h"
#include "desk/members/frmhistory.h"
#include "desk/members/frmmember.h"
#include "desk/members/frmmembertype.h"
#include "desk/owner/frmcashup.h"
#include "desk/reports/frmreport.h"
#include "desk/setup/frmsetup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <exception>

namespace {

const QString Blank = QStringLiteral(" ");
// Each counter's screen is its own: the window's place is kept per user, not in the shop's database.
const QString SettingsOwner = QStringLiteral("brimvale");
const QString PlaceKey = QStringLiteral("window/main");

QColor toColor(int color)
{
    // The colour value keeps red in its low byte, as the board's colours are given.
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

int fromColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace

FrmRent::FrmRent(QWidget* parent)
    : QMainWindow(parent), m_runDialog([](QDialog& dialog) { runModalToOwner(dialog); }), m_beep([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("FrmRent"));
    buildWindow();
}

FrmRent::~FrmRent() = default;

QString FrmRent::TakenMessage(const QString& stationText)
{
    return QStringLiteral("เครื่อง ") + stationText.trimmed() + QStringLiteral(" เพิ่งมีผู้ใช้งานจากเครื่องอื่น");
}

void FrmRent::buildWindow()
{
    setWindowTitle(ApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/brimvale.svg")));

    m_toolbar2 = makeCommandBar(
        QStringLiteral("Toolbar2"),
        {{QStringLiteral("Setup"), QStringLiteral("ค่าเริ่มต้น"), QStringLiteral("กำหนดค่าเริ่มต้น"), QStringLiteral("setup")},
         {QStringLiteral("Member"), QStringLiteral("สมาชิก"), QStringLiteral("กำหนดรหัสสมาชิก"), QStringLiteral("member")},
         {QStringLiteral("Find"), QStringLiteral("ค้นหา"), QStringLiteral("ค้นหารหัสสมาชิก"), QStringLiteral("find")},
         {QStringLiteral("Report"), QStringLiteral("รายงาน"), QStringLiteral("รายงานประจำวัน"), QStringLiteral("report")},
         {QStringLiteral("Receipt"), QStringLiteral("ใบเสร็จ"), QStringLiteral("พิมพ์ใบเสร็จซ้ำตามเลขที่"), QStringLiteral("receipt")},
         {QStringLiteral("CashUp"), QStringLiteral("ปิดยอด"), QStringLiteral("ปิดยอดเงินประจำกะ"), QStringLiteral("cashup")},
         {QStringLiteral("Exit"), QStringLiteral("ออก"), QStringLiteral("ออกจากโปรแกรม"), QStringLiteral("exit")}},
        this);
    addToolBar(m_toolbar2);
    auto* memberMenu = new QMenu(this);
    QAction* memberType = memberMenu->addAction(QStringLiteral("ประเภทสมาชิก"));
    memberType->setObjectName(QStringLiteral("MemberType"));
    QAction* member = m_toolbar2->findChild<QAction*>(QStringLiteral("Member"));
    member->setMenu(memberMenu);
    if (auto* button = qobject_cast<QToolButton*>(m_toolbar2->widgetForAction(member)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    // The drop-down's item also reaches the toolbar's signal through its button: only the
    // toolbar's own buttons are handled there.
    connect(m_toolbar2, &QToolBar::actionTriggered, this, [this](QAction* action) {
        if (m_toolbar2->actions().contains(action))
            menuClick(action->objectName());
    });
    connect(memberType, &QAction::triggered, this, [this] { menuClick(QStringLiteral("MemberType")); });

    addToolBarBreak();
    m_toolbar3 = makeCommandBar(
        QStringLiteral("Toolbar3"),
        {{QStringLiteral("Pay"), QStringLiteral("ชำระเงิน"), {}, QStringLiteral("pay")},
         {QStringLiteral("New"), QStringLiteral("เพิ่ม"), {}, QStringLiteral("new")},
         {QStringLiteral("Change"), QStringLiteral("เปลี่ยน"), {}, QStringLiteral("change")},
         {QStringLiteral("Delete"), QStringLiteral("ลบ"), {}, QStringLiteral("delete")},
         {QStringLiteral("Cancel"), QStringLiteral(" ยกเลิก  "), {}, QStringLiteral("cancel")},
         {QStringLiteral("History"), QStringLiteral("ประวัติ"), QStringLiteral("ประวัติการใช้เช่าเครื่อง"), QStringLiteral("history")},
         {QStringLiteral("Exit"), QStringLiteral("Exit"), QStringLiteral("ออกจากโปรแกรม"), QStringLiteral("exit")}},
        this, Qt::ToolButtonTextBesideIcon);
    addToolBar(m_toolbar3);
    // A button without a tooltip of its own would show its caption as one.
    for (const char* key : {"Pay", "New", "Change", "Delete", "Cancel"}) {
        QWidget* button = m_toolbar3->widgetForAction(m_toolbar3->findChild<QAction*>(QLatin1String(key)));
        button->installEventFilter(this);
        m_buttonsWithoutTip.append(button);
    }
    connect(m_toolbar3, &QToolBar::actionTriggered, this, [this](QAction* action) { commandClick(action->objectName()); });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // The station buttons wrap to the window's width above the board, which scrolls alone.
    m_toolbar1 = new StationButtonBar(central);
    m_toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    layout->addWidget(m_toolbar1);
    connect(m_toolbar1, &StationButtonBar::buttonClicked, this, &FrmRent::stationButtonClick);
    m_picture1 = new QWidget(central);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    auto* pictureLayout = new QVBoxLayout(m_picture1);
    pictureLayout->setContentsMargins(0, 0, 0, 0);

    m_board = new QStandardItemModel(0, ColumnCount, this);
    m_board->setHorizontalHeaderLabels({QStringLiteral("เครื่อง"), QStringLiteral("รหัส"), QStringLiteral("ชื่อ-สกุล"),
                                        QStringLiteral("เวลาเข้า"), QStringLiteral("ชม.")});
    m_listView1 = new QTreeView(m_picture1);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setModel(m_board);
    setUpReportList(m_listView1, {800, 700, 2900, 1800, 700});
    m_listView1->header()->setSectionsClickable(true);
    m_listView1->header()->setSortIndicatorShown(false);
    for (int column : {int(ColCode), int(ColTimeIn), int(ColHours)})
        m_board->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignCenter);
    m_listView1->installEventFilter(this);
    connect(m_listView1, &QTreeView::clicked, this, &FrmRent::boardClicked);
    // The arrow keys select as a click does; in move mode the selection stays on the source.
    connect(m_listView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!inMoveMode())
            boardClicked();
    });
    connect(m_listView1, &QTreeView::doubleClicked, this, &FrmRent::boardDoubleClicked);
    connect(m_listView1->header(), &QHeaderView::sectionClicked, this, &FrmRent::sortBoard);
    pictureLayout->addWidget(m_listView1);
    layout->addWidget(m_picture1, 1);

    setCentralWidget(central);
    resize(1100, 640);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(60000);
    connect(m_timer1, &QTimer::timeout, this, &FrmRent::timerTick);

    WindowKeys::install(this, [this](QKeyEvent* event) { return handleKey(event->key()); });

    auto* charges = new BoardCharges(this);
    pictureLayout->addWidget(charges->statusLine());

    m_serverLine = new QLabel(m_picture1);
    m_serverLine->setObjectName(QStringLiteral("ServerLine"));
    m_serverLine->hide();
    pictureLayout->addWidget(m_serverLine);
    m_serverLineHide = new QTimer(this);
    m_serverLineHide->setSingleShot(true);
    m_serverLineHide->setInterval(10000);
    connect(m_serverLineHide, &QTimer::timeout, m_serverLine, &QWidget::hide);

    m_purgeLine = new QLabel(m_picture1);
    m_purgeLine->setObjectName(QStringLiteral("PurgeLine"));
    m_purgeLine->hide();
    pictureLayout->addWidget(m_purgeLine);
}

void FrmRent::purgeLater(const QString& lastDay)
{
    // A file not opened for a long time: its old statements go while the counter works.
    m_purge = new StatementPurge(CounterConnection(), lastDay, this);
    connect(m_purge, &StatementPurge::progressed, this, [this](int percent) {
        m_purgeLine->setText(StatementPurge::progressText(percent));
        m_purgeLine->show();
    });
    connect(m_purge, &StatementPurge::finished, m_purgeLine, &QWidget::hide);
    QTimer::singleShot(0, m_purge, &StatementPurge::start);
}

bool FrmRent::stillTidying()
{
    if (!StatementPurge::tidying())
        return false;
    ShowInfo(StatementPurge::TidyingMessage);
    return true;
}

void FrmRent::watchServerLink()
{
    ServerLink* link = ServerLink::instance();
    connect(link, &ServerLink::lost, this, [this] {
        m_serverLineHide->stop();
        m_serverLine->setText(DataMessages::linkDown());
        m_serverLine->show();
    });
    connect(link, &ServerLink::settled, this,
            [](bool committed) { ShowInfo(DataMessages::outcomeSettled(committed)); });
    connect(link, &ServerLink::restored, this, [this] {
        inBackground([this] { refreshBoard(); });
        if (ServerLink::instance()->isDown())
            return;
        m_serverLine->setText(DataMessages::linkBack());
        m_serverLine->show();
        m_serverLineHide->start();
    });
}

FrmRent::Attempt FrmRent::attempt(const std::function<void()>& command)
{
    try {
        command();
        return Attempt::Done;
    } catch (const DatabaseError& error) {
        if (error.fault() != DatabaseFault::Unreachable)
            throw;
        if (ServerLink::instance()->hasPending()) {
            ShowInfo(error.message());
            return Attempt::Unsettled;
        }
        ShowError(DataMessages::commandRefused());
        return Attempt::Refused;
    }
}

void FrmRent::inBackground(const std::function<void()>& work)
{
    try {
        work();
    } catch (const DatabaseError& error) {
        if (error.fault() != DatabaseFault::Unreachable)
            throw;
    }
}

void FrmRent::load()
{
    const StartupResult startup = RunStartup(CounterConnection(), Clock::now());
    gCafeName = startup.shop.cafeName;
    setWindowTitle(ApplicationTitle + QStringLiteral(" (") + gCafeName + QLatin1Char(')'));
    showStationBoard(startup.board);
    SetCommandButtons(false, false, false, false, false, false);
    if (!startup.purgeLater.isEmpty())
        purgeLater(startup.purgeLater);
    // On a server another counter's writes reach this board as they commit.
    auto* notifier = new ChangeNotifier(this);
    connect(notifier, &ChangeNotifier::changed, this, [this] { inBackground([this] { refreshBoard(); }); });
    // After the notifier: once connected again it listens before the board is read.
    watchServerLink();
    m_timer1->start();
}

void FrmRent::showWhereLeft()
{
    m_keepsPlace = true;
    const QByteArray place = QSettings(SettingsOwner, SettingsOwner).value(PlaceKey).toByteArray();
    if (place.isEmpty() || !restoreGeometry(place)) {
        showMaximized();
        return;
    }
    show();
}

void FrmRent::RebuildStationBoard()
{
    showStationBoard(
        PrepareStationBoard(CounterConnection(), ReadStationCount(CounterConnection()), Clock::now()));
}

void FrmRent::showStationBoard(const StationBoardData& data)
{
    m_board->removeRows(0, m_board->rowCount());
    m_toolbar1->clear();
    // The new board stands in station order: the next header click sorts afresh.
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    // One height for every row, tall enough for Thai marks above and below the line.
    const QFontMetrics metrics(m_listView1->font());
    const QSize rowSize(
        0, std::max(metrics.height(), metrics.boundingRect(QStringLiteral("ฐิ์ญู้ Ágy")).height()) + 4);
    const int buttons = Stations::buttonCount(data.stationCount);
    for (int i = 1; i <= buttons; ++i) {
        const QString key = Stations::key(i);
        QToolButton* button = m_toolbar1->addButton(key, Stations::buttonCaption(i));
        if (i > data.stationCount) {
            button->setEnabled(false);
            continue;
        }
        QList<QStandardItem*> row;
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QStandardItem(column == ColStation ? Stations::boardText(i) : Blank);
            item->setData(key, Qt::UserRole);
            if (column == ColStation)
                item->setData(rowSize, Qt::SizeHintRole);
            if (column == ColCode || column == ColTimeIn || column == ColHours)
                item->setTextAlignment(Qt::AlignCenter);
            row.append(item);
        }
        m_board->appendRow(row);
        ChangeListviewColor(key, ColorBlack);
    }
    m_seen.clear();
    for (const OccupiedStation& station : data.occupied) {
        const QString key = QStringLiteral("COM") + station.comId;
        if (m_toolbar1->button(key) && boardRow(key) >= 0)
            showOccupied(key, station);
    }
}

void FrmRent::showOccupied(const QString& key, const OccupiedStation& station)
{
    QToolButton* button = m_toolbar1->button(key);
    StationButtonBar::setImage(button, StationButtonBar::Occupied);
    setBoardCells(key, {station.custId, station.custName, ThaiDateTimeText(station.checkIn),
                        station.timeLock > 0 ? MinutesToTimeText(station.timeLock) : Blank});
    ChangeListviewColor(key, station.overdue ? ColorRed : ColorBlack);
    button->setToolTip(station.custName);
    // In move mode only free stations can be clicked.
    button->setEnabled(!inMoveMode());
    m_seen.insert(key, {station.custId, station.checkIn});
}

void FrmRent::refreshBoard()
{
    const QDateTime now = Clock::now();
    const int count = ReadStationCount(CounterConnection());
    if (count != m_board->rowCount()) {
        // Another counter changed the station count: a new board, as after the settings.
        if (inMoveMode())
            leaveMoveMode();
        showStationBoard(ReadStationBoard(CounterConnection(), count, now));
        SetCommandButtons(false, false, false, false, false, false);
        return;
    }
    const StationBoardData data = ReadStationBoard(CounterConnection(), count, now);
    QHash<QString, const OccupiedStation*> occupied;
    for (const OccupiedStation& station : data.occupied)
        occupied.insert(QStringLiteral("COM") + station.comId, &station);
    for (int row = 0; row < m_board->rowCount(); ++row) {
        const QString key = m_board->item(row, ColStation)->data(Qt::UserRole).toString();
        QToolButton* button = m_toolbar1->button(key);
        if (!button)
            continue;
        const OccupiedStation* station = occupied.value(key);
        if (!station) {
            if (StationButtonBar::image(button) == StationButtonBar::Occupied) {
                StationButtonBar::setImage(button, StationButtonBar::Free);
                button->setToolTip(QString());
                button->setEnabled(true);
                setBoardCells(key, {Blank, Blank, Blank, Blank});
                ChangeListviewColor(key, ColorBlack);
                m_seen.remove(key);
            }
            continue;
        }
        const auto seen = m_seen.constFind(key);
        const bool sameRental = StationButtonBar::image(button) == StationButtonBar::Occupied && seen != m_seen.cend() &&
                                seen->custId == station->custId &&
                                toDbMoment(seen->checkIn) == toDbMoment(station->checkIn);
        const QString hours = station->timeLock > 0 ? MinutesToTimeText(station->timeLock) : Blank;
        // The same rental keeps its colour unless its booked time changed (extra time given elsewhere).
        if (!sameRental || cellText(key, ColHours) != hours)
            showOccupied(key, *station);
    }
    // The commands follow the selected station's new state while the board is in use.
    const bool inUse = commandEnabled(QStringLiteral("New")) || commandEnabled(QStringLiteral("Pay"));
    if (!inMoveMode() && inUse)
        boardClicked();
}

void FrmRent::setBoardCells(const QString& key, const QStringList& cells)
{
    const int row = boardRow(key);
    if (row < 0)
        return;
    for (int i = 0; i < cells.size() && i + 1 < ColumnCount; ++i)
        m_board->item(row, i + 1)->setText(cells.at(i).isEmpty() ? Blank : cells.at(i));
}

int FrmRent::boardRow(const QString& key) const
{
    for (int row = 0; row < m_board->rowCount(); ++row) {
        if (m_board->item(row, ColStation)->data(Qt::UserRole).toString() == key)
            return row;
    }
    return -1;
}

QString FrmRent::cellText(const QString& key, int column) const
{
    const int row = boardRow(key);
    return row < 0 ? QString() : m_board->item(row, column)->text();
}

int FrmRent::rowColor(const QString& key) const
{
    const int row = boardRow(key);
    return row < 0 ? ColorBlack : fromColor(m_board->item(row, ColStation)->foreground().color());
}

void FrmRent::ChangeListviewColor(const QString& key, int color)
{
    const int row = boardRow(key);
    if (row < 0)
        return;
    const QBrush brush(toColor(color));
    for (int column = 0; column < ColumnCount; ++column)
        m_board->item(row, column)->setForeground(brush);
    // Painted at once, also in the middle of a longer command (the alert that follows a red row).
    m_listView1->viewport()->repaint();
}

void FrmRent::SetCommandButtons(bool newOn, bool changeOn, bool deleteOn, bool cancelOn, bool payOn, bool historyOn)
{
    const std::pair<const char*, bool> states[] = {{"New", newOn},       {"Change", changeOn}, {"Delete", deleteOn},
                                                   {"Cancel", cancelOn}, {"Pay", payOn},       {"History", historyOn}};
    for (const auto& [key, on] : states) {
        if (auto* action = m_toolbar3->findChild<QAction*>(QLatin1String(key)))
            action->setEnabled(on);
    }
}

bool FrmRent::commandEnabled(const QString& key) const
{
    const auto* action = m_toolbar3->findChild<QAction*>(key);
    return action && action->isEnabled();
}

QString FrmRent::selectedKey() const
{
    const QModelIndex current = m_listView1->currentIndex();
    if (!current.isValid() || !m_listView1->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return {};
    return m_board->item(current.row(), ColStation)->data(Qt::UserRole).toString();
}

void FrmRent::selectBoardRow(const QString& key)
{
    const int row = boardRow(key);
    if (row < 0)
        return;
    const QModelIndex index = m_board->index(row, ColStation);
    m_listView1->setCurrentIndex(index);
    m_listView1->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_listView1->scrollTo(index);
}

bool FrmRent::inMoveMode() const
{
    return !m_picture1->isEnabled();
}

QToolButton* FrmRent::selectedStationButton() const
{
    if (m_board->rowCount() == 0)
        return nullptr;
    const QString key = selectedKey();
    return key.isEmpty() ? nullptr : m_toolbar1->button(key);
}

void FrmRent::boardClicked()
{
    const QToolButton* button = selectedStationButton();
    if (!button)
        return;
    if (StationButtonBar::image(button) == StationButtonBar::Free)
        SetCommandButtons(true, false, false, false, false, false);
    else
        SetCommandButtons(false, true, true, false, true, true);
}

void FrmRent::boardDoubleClicked()
{
    if (QToolButton* button = selectedStationButton())
        stationButtonClick(button);
}

void FrmRent::sortBoard(int column)
{
    // A new column keeps the direction; the same column again reverses it.
    if (column == m_sortColumn)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    m_board->sort(column, m_sortOrder);
}

bool FrmRent::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_buttonsWithoutTip.contains(watched))
        return true;
    if (watched == m_listView1) {
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, this, &FrmRent::boardClicked);
        else if (event->type() == QEvent::FocusOut && !inMoveMode())
            SetCommandButtons(false, false, false, false, false, false);
    }
    return QMainWindow::eventFilter(watched, event);
}

bool FrmRent::handleKey(int key)
{
    switch (key) {
    case Qt::Key_F2:
        commandClick(QStringLiteral("New"));
        return true;
    case Qt::Key_F3:
        commandClick(QStringLiteral("Change"));
        return true;
    case Qt::Key_F4:
        commandClick(QStringLiteral("Delete"));
        return true;
    case Qt::Key_F5:
        commandClick(QStringLiteral("Pay"));
        return true;
    case Qt::Key_Escape:
        commandClick(commandEnabled(QStringLiteral("Cancel")) ? QStringLiteral("Cancel") : QStringLiteral("Exit"));
        return true;
    default:
        return false;
    }
}

void FrmRent::stationButtonClick(QToolButton* button)
{
    if (!button)
        return;
    if (StationButtonBar::image(button) == StationButtonBar::Free) {
        if (inMoveMode())
            MoveRental(cellText(selectedKey(), ColStation), selectedKey(), button->text(), button->objectName());
        else
            StartRental(button->text(), button->objectName());
    } else {
        PayRental(button->text(), button->objectName());
    }
}

void FrmRent::commandClick(const QString& key)
{
    if (key == QLatin1String("Exit")) {
        askToExit();
        return;
    }
    if (key == QLatin1String("Cancel")) {
        if (inMoveMode())
            leaveMoveMode();
        return;
    }
    // Commands on the selected station; in move mode only Cancel runs, whatever key reaches them.
    QToolButton* button = selectedStationButton();
    if (!button || inMoveMode())
        return;
    const QString station = button->objectName();
    const int image = StationButtonBar::image(button);
    if (key == QLatin1String("New")) {
        if (image == StationButtonBar::Free)
            stationButtonClick(button);
    } else if (image != StationButtonBar::Occupied) {
        return;
    } else if (key == QLatin1String("Pay")) {
        stationButtonClick(button);
    } else if (key == QLatin1String("Change")) {
        enterMoveMode();
    } else if (key == QLatin1String("Delete")) {
        const QString text = cellText(station, ColStation);
        if (AskYesNo(QStringLiteral("ต้องการลบรายการของเครื่อง ") + text + QStringLiteral("  หรือไม่"), false) ==
            Messages::Yes)
            DeleteRental(text.trimmed(), station);
    } else if (key == QLatin1String("History")) {
        // A walk-in customer has no code and so no history.
        const QString code = cellText(station, ColCode).trimmed();
        if (!code.isEmpty())
            showHistory(code);
    }
}

void FrmRent::enterMoveMode()
{
    // The board keeps its selection on the source; only free stations can be clicked.
    m_picture1->setEnabled(false);
    m_toolbar2->setEnabled(false);
    for (QToolButton* button : m_toolbar1->buttons()) {
        if (StationButtonBar::image(button) == StationButtonBar::Occupied)
            button->setEnabled(false);
    }
    SetCommandButtons(false, false, false, true, false, false);
}

void FrmRent::leaveMoveMode()
{
    m_picture1->setEnabled(true);
    m_toolbar2->setEnabled(true);
    for (QToolButton* button : m_toolbar1->buttons()) {
        if (StationButtonBar::image(button) == StationButtonBar::Occupied)
            button->setEnabled(true);
    }
    SetCommandButtons(false, true, true, false, true, true);
}

void FrmRent::showHistory(const QString& custId)
{
    if (stillTidying())
        return;
    frmHistory window(this);
    window.InitForm(custId);
    runDialog(window);
}

void FrmRent::menuClick(const QString& key)
{
    if (key == QLatin1String("Setup")) {
        frmSetup window(this);
        connect(&window, &frmSetup::stationBoardChanged, this, &FrmRent::RebuildStationBoard);
        runModalToOwner(window);
    } else if (key == QLatin1String("Member")) {
        frmMember window(this);
        runModalToOwner(window);
    } else if (key == QLatin1String("MemberType")) {
        frmMemberType window(this);
        runModalToOwner(window);
    } else if (key == QLatin1String("Find")) {
        // The pick is not used here; the window is discarded so the next search starts afresh.
        frmFindMem window(this);
        runModalToOwner(window);
    } else if (key == QLatin1String("Report")) {
        if (stillTidying())
            return;
        FrmReport window(this);
        runModalToOwner(window);
    } else if (key == QLatin1String("Receipt")) {
        if (!stillTidying())
            ReceiptPrinting::reprint(this);
    } else if (key == QLatin1String("CashUp")) {
        if (stillTidying())
            return;
        FrmCashUp window(this);
        runModalToOwner(window);
    } else if (key == QLatin1String("Exit")) {
        askToExit();
    }
}

void FrmRent::askToExit()
{
    if (AskYesNo(ExitPrompt, false) != Messages::Yes)
        return;
    close();
    emit programEnded();
}

void FrmRent::closeEvent(QCloseEvent* event)
{
    m_timer1->stop();
    if (m_keepsPlace)
        QSettings(SettingsOwner, SettingsOwner).setValue(PlaceKey, saveGeometry());
    // Open alerts and other windows of ours end with the main window.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->isVisible())
            child->close();
    }
    event->accept();
}

void FrmRent::setDialogRunner(DialogRunner runner)
{
    m_runDialog = std::move(runner);
}

void FrmRent::setBeeper(std::function<void()> beeper)
{
    m_beep = std::move(beeper);
}

void FrmRent::runDialog(QDialog& dialog)
{
    m_runDialog(dialog);
}

void FrmRent::StartRental(const QString& caption, const QString& key)
{
    frmComIn dialog(this);
    dialog.setStationCaption(caption);
    std::optional<RentalResult> result;
    QDateTime now;
    std::exception_ptr failure;
    dialog.setSubmit([&] {
        try {
            now = Clock::now();
            return attempt([&] {
                       result = WriteCheckIn(CounterConnection(), Stations::comIdFromKey(key),
                                             dialog.retMemID, dialog.retMemName, dialog.retTime, now);
                   }) != Attempt::Refused;
        } catch (...) {
            // Not from within the dialog's event handling: raised once it has closed.
            failure = std::current_exception();
            return true;
        }
    });
    runDialog(dialog);
    if (failure)
        std::rethrow_exception(failure);
    if (!dialog.SelectedFlag || !result)
        return;
    switch (*result) {
    case RentalResult::Done:
        break;
    case RentalResult::Taken:
        showConflict(TakenMessage(cellText(key, ColStation)));
        return;
    case RentalResult::AlreadyPlaying:
        ShowError(frmComIn::DuplicateMessage);
        refreshBoard();
        return;
    default:
        return;
    }
    m_seen.insert(key, {dialog.retMemID.trimmed(), now});
    setBoardCells(key, {dialog.retMemID, dialog.retMemName, ThaiDateTimeText(now),
                        dialog.retTime > 0 ? MinutesToTimeText(dialog.retTime) : Blank});
    selectBoardRow(key);
    if (QToolButton* button = m_toolbar1->button(key)) {
        StationButtonBar::setImage(button, StationButtonBar::Occupied);
        button->setToolTip(dialog.retMemName);
    }
    // The selected station is now occupied: offer its commands at once.
    boardClicked();
}

void FrmRent::PayRental(const QString& caption, const QString& key)
{
    std::optional<RentalBill> bill;
    if (attempt([&] {
            bill = PrepareCheckOut(CounterConnection(), Stations::comIdFromKey(key), Clock::now(),
                                   m_seen.value(key));
        }) != Attempt::Done)
        return;
    if (!bill) {
        showConflict(GoneMessage);
        return;
    }
    FrmPayCom dialog(this);
    dialog.setBill(caption, *bill);
    dialog.setPromptPayId(LoadCounterSettings(CounterConnection()).promptPayId);
    std::optional<std::optional<QString>> paid;
    std::exception_ptr failure;
    dialog.setSubmit([&] {
        try {
            return attempt([&] {
                       paid.emplace(RecordPayment(CounterConnection(), *bill, dialog.retDiscount,
                                                  dialog.retPaymentMethod));
                   }) != Attempt::Refused;
        } catch (...) {
            failure = std::current_exception();
            return true;
        }
    });
    runDialog(dialog);
    if (failure)
        std::rethrow_exception(failure);
    if (!dialog.SelectedFlag) {
        // The rental goes on; its row keeps this valuation as every check-out's.
        inBackground([&] { RecordValuation(CounterConnection(), *bill); });
        return;
    }
    if (!paid)
        return; // its payment is looked up once connected
    const std::optional<QString> stmId = *paid;
    if (!stmId) {
        showConflict(GoneMessage);
        return;
    }
    showStationFreed(key);
    ReceiptPrinting::afterPayment(this, *stmId);
}

void FrmRent::DeleteRental(const QString&, const QString& key)
{
    std::optional<CancelledRental> cancelled;
    if (attempt([&] {
            cancelled = CancelRental(CounterConnection(), Stations::comIdFromKey(key), Clock::now(),
                                     m_seen.value(key));
        }) != Attempt::Done)
        return;
    if (!cancelled) {
        showConflict(GoneMessage);
        return;
    }
    showStationFreed(key);
}

void FrmRent::showStationFreed(const QString& key)
{
    if (QToolButton* button = m_toolbar1->button(key)) {
        StationButtonBar::setImage(button, StationButtonBar::Free);
        button->setToolTip(QString());
    }
    selectBoardRow(key);
    setBoardCells(key, {Blank, Blank, Blank, Blank});
    ChangeListviewColor(key, ColorBlack);
    m_seen.remove(key);
    boardClicked();
}

void FrmRent::showConflict(const QString& message)
{
    ShowInfo(message);
    refreshBoard();
}

void FrmRent::MoveRental(const QString&, const QString& sourceKey, const QString&, const QString& targetKey)
{
    RentalResult moved = RentalResult::Gone;
    if (attempt([&] {
            moved = MoveRentalRows(CounterConnection(), Stations::comIdFromKey(sourceKey),
                                   Stations::comIdFromKey(targetKey), m_seen.value(sourceKey));
        }) != Attempt::Done) {
        leaveMoveMode();
        return;
    }
    if (moved != RentalResult::Done) {
        leaveMoveMode();
        showConflict(moved == RentalResult::Taken ? TakenMessage(cellText(targetKey, ColStation)) : GoneMessage);
        return;
    }
    const QString custName = cellText(sourceKey, ColName).trimmed();
    m_seen.insert(targetKey, m_seen.take(sourceKey));

    const int sourceRow = boardRow(sourceKey);
    if (sourceRow >= 0 && boardRow(targetKey) >= 0) {
        QStringList cells;
        for (int column = ColCode; column < ColumnCount; ++column)
            cells << cellText(sourceKey, column);
        setBoardCells(targetKey, cells);
        ChangeListviewColor(targetKey, rowColor(sourceKey));
    }
    setBoardCells(sourceKey, {Blank, Blank, Blank, Blank});
    ChangeListviewColor(sourceKey, ColorBlack);
    selectBoardRow(targetKey);
    leaveMoveMode();
    if (QToolButton* source = m_toolbar1->button(sourceKey)) {
        source->setToolTip(QString());
        StationButtonBar::setImage(source, StationButtonBar::Free);
    }
    if (QToolButton* target = m_toolbar1->button(targetKey)) {
        target->setToolTip(custName);
        StationButtonBar::setImage(target, StationButtonBar::Occupied);
    }
}

void FrmRent::timerTick()
{
    QList<DueStation> due;
    inBackground([&] {
        refreshBoard();
        due = StationsDue(CounterConnection(), Clock::now());
    });
    for (const DueStation& station : std::as_const(due)) {
        const QString key = QStringLiteral("COM") + station.comId;
        // A red row has had its alert: one per booked amount.
        if (boardRow(key) < 0 || rowColor(key) != ColorBlack)
            continue;
        ChangeListviewColor(key, ColorRed);
        m_beep();
        m_beep();
        auto* alert = new frmShowMessage(this);
        alert->setStation(cellText(key, ColStation), key, station.custId, station.custName, station.checkIn);
        connect(alert, &frmShowMessage::extraTimeRequested, this, &FrmRent::addPlayTime);
        alert->show();
        // Not transient for this window, so a dialog open on it does not block the alert.
        if (QWindow* handle = alert->windowHandle())
            handle->setTransientParent(nullptr);
        alert->raise();
        alert->activateWindow();
    }
}

void FrmRent::addPlayTime(const QString& key, const QDateTime& checkIn, int minutes)
{
    // Only the rental the alert was raised for: a freed, moved or new rental is left alone.
    std::optional<int> timeLock;
    if (attempt([&] {
            timeLock = AddExtraTime(CounterConnection(), Stations::comIdFromKey(key), checkIn, minutes);
        }) != Attempt::Done)
        return;
    if (!timeLock) {
        // Ended or moved, here or at another counter: the board shows where it stands.
        refreshBoard();
        return;
    }
    if (boardRow(key) < 0)
        return;
    m_board->item(boardRow(key), ColHours)->setText(MinutesToTimeText(*timeLock));
    ChangeListviewColor(key, ColorBlack);
}
