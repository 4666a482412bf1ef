/*
 * Runs the counter's main window: a command bar for shop-wide tasks, a bar of commands on the
 * selected station, a bar of station buttons, and a tree view over BoardModel showing each
 * station's rental. load runs the startup, shows the board, and starts the minute timer, change
 * notifications and the server-link watch. Selecting a row or clicking a button decides what can
 * be done. A free station starts a rental through frmComIn. An occupied one is paid through
 * FrmPayCom, deleted, or moved in move mode to a free station. Database writes go through attempt,
 * which turns an unreachable server into a message and an Attempt value. A rental that another
 * counter has taken or ended shows a message and rereads the board.
 */
#include "desk/board/frmrent.h"

#include "base/clock.h"
#include "base/formatting.h"
#include "base/messages.h"
#include "base/minuteturns.h"
#include "base/stations.h"
#include "desk/board/boardcharges.h"
#include "desk/board/frmcomin.h"
#include "desk/board/frmpaycom.h"
#include "desk/board/lockalerts.h"
#include "desk/board/lostlinkalerts.h"
#include "desk/board/movemode.h"
#include "desk/board/receiptprinting.h"
#include "desk/board/stationbuttonbar.h"
#include "desk/board/stationlinks.h"
#include "desk/board/timeupalerts.h"
#include "desk/board/windowlinks.h"
#include "desk/members/frmfindmem.h"
#include "desk/members/frmhistory.h"
#include "desk/members/frmmember.h"
#include "desk/members/frmmembertype.h"
#include "desk/owner/frmaccounts.h"
#include "desk/owner/frmcashup.h"
#include "desk/owner/frmlogin.h"
#include "desk/reports/frmreport.h"
#include "desk/setup/frmsetup.h"
#include "domain/countersettings.h"
#include "domain/operatorsession.h"
#include "domain/rentals.h"
#include "domain/statementpurge.h"
#include "domain/stationenrolments.h"
#include "store/changenotifier.h"
#include "store/connection.h"
#include "store/datamessages.h"
#include "store/dbvalues.h"
#include "store/serverlink.h"
#include "widgets/linkmarks.h"
#include "widgets/windowkeys.h"
#include "widgets/windowparts.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Each counter's screen is its own: the window's place is kept per user, not in the shop's database.
const QString SettingsOwner = QStringLiteral("brimvale");
// Holds the bytes from saveGeometry, written in closeEvent and read back by showWhereLeft under
// SettingsOwner's QSettings.
const QString PlaceKey = QStringLiteral("window/main");

} // namespace

// Every dialog opened through runDialog goes through m_runDialog; it runs modal to the owner until
// setDialogRunner replaces it.
FrmRent::FrmRent(QWidget* parent)
    : QMainWindow(parent), m_runDialog([](QDialog& dialog) { runModalToOwner(dialog); })
{
    setObjectName(QStringLiteral("FrmRent"));
    buildWindow();
}

FrmRent::~FrmRent() = default;

QString FrmRent::TakenMessage(const QString& stationText)
{
    // The station text is trimmed before it is joined with the fixed words, so padded board text
    // does not leave gaps in the message.
    return QStringLiteral("เครื่อง ") + stationText.trimmed() + QStringLiteral(" เพิ่งมีผู้ใช้งานจากเครื่องอื่น");
}

void FrmRent::buildWindow()
{
    setWindowTitle(ApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/brimvale.svg")));

    // The first string of each entry becomes the action's object name, and menuClick dispatches on
    // exactly those names.
    m_toolbar2 =
        makeCommandBar(QStringLiteral("Toolbar2"),
                       {{QStringLiteral("Setup"), QStringLiteral("ค่าเริ่มต้น"), QStringLiteral("กำหนดค่าเริ่มต้น"),
                         QStringLiteral("setup")},
                        {QStringLiteral("Member"), QStringLiteral("สมาชิก"), QStringLiteral("กำหนดรหัสสมาชิก"),
                         QStringLiteral("member")},
                        {QStringLiteral("Find"), QStringLiteral("ค้นหา"), QStringLiteral("ค้นหารหัสสมาชิก"),
                         QStringLiteral("find")},
                        {QStringLiteral("Report"), QStringLiteral("รายงาน"), QStringLiteral("รายงานประจำวัน"),
                         QStringLiteral("report")},
                        {QStringLiteral("Receipt"), QStringLiteral("ใบเสร็จ"),
                         QStringLiteral("พิมพ์ใบเสร็จซ้ำตามเลขที่"), QStringLiteral("receipt")},
                        {QStringLiteral("CashUp"), QStringLiteral("ปิดยอด"), QStringLiteral("ปิดยอดเงินประจำกะ"),
                         QStringLiteral("cashup")},
                        {QStringLiteral("Accounts"), QStringLiteral("ผู้ใช้"), QStringLiteral("กำหนดบัญชีผู้ใช้"),
                         QStringLiteral("member")},
                        {QStringLiteral("SwitchUser"), QStringLiteral("เปลี่ยนผู้ใช้"),
                         QStringLiteral("เปลี่ยนผู้ใช้งาน"), QStringLiteral("change")},
                        {QStringLiteral("Logout"), QStringLiteral("ออกจากระบบ"),
                         QStringLiteral("ออกจากระบบ  ผู้ใช้คนต่อไปเข้าสู่ระบบเอง"), QStringLiteral("cancel")},
                        {QStringLiteral("Exit"), QStringLiteral("ออก"), QStringLiteral("ออกจากโปรแกรม"),
                         QStringLiteral("exit")}},
                       this);
    m_operatorLine = new QLabel(m_toolbar2);
    m_operatorLine->setObjectName(QStringLiteral("OperatorLine"));
    // The operator line lives on the toolbar as a widget; its action is hidden below until
    // showOperator finds someone signed in.
    m_operatorLineAction = m_toolbar2->addWidget(m_operatorLine);
    addToolBar(m_toolbar2);
    auto* memberMenu = new QMenu(this);
    QAction* memberType = memberMenu->addAction(QStringLiteral("ประเภทสมาชิก"));
    memberType->setObjectName(QStringLiteral("MemberType"));
    QAction* member = m_toolbar2->findChild<QAction*>(QStringLiteral("Member"));
    member->setMenu(memberMenu);
    // With MenuButtonPopup the button's main part still triggers Member, and only its arrow opens
    // the member-type menu.
    if (auto* button = qobject_cast<QToolButton*>(m_toolbar2->widgetForAction(member)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    // The drop-down's item also reaches the toolbar's signal through its button: only the
    // toolbar's own buttons are handled there.
    connect(m_toolbar2, &QToolBar::actionTriggered, this, [this](QAction* action) {
        if (m_toolbar2->actions().contains(action))
            menuClick(action->objectName());
    });
    connect(memberType, &QAction::triggered, this, [this] { menuClick(QStringLiteral("MemberType")); });
    // Hidden until showOperator finds someone signed in.
    m_operatorLineAction->setVisible(false);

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
        // eventFilter swallows these buttons' ToolTip events.
        button->installEventFilter(this);
        m_buttonsWithoutTip.append(button);
    }
    // Actions are dispatched by object name, the same names handleKey passes for F2 to F5 and
    // Escape.
    connect(m_toolbar3, &QToolBar::actionTriggered, this, [this](QAction* action) { commandClick(action->objectName()); });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    // The station buttons wrap to the window's width above the board, which scrolls alone.
    m_toolbar1 = new StationButtonBar(central);
    m_toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    layout->addWidget(m_toolbar1);
    connect(m_toolbar1, &StationButtonBar::buttonClicked, this, [this](QToolButton* button) {
        // A station command first checks that someone valid is signed in, which may open the
        // login.
        if (ensureOperator())
            stationButtonClick(button);
    });
    m_picture1 = new QWidget(central);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    auto* pictureLayout = new QVBoxLayout(m_picture1);
    pictureLayout->setContentsMargins(0, 0, 0, 0);

    m_board = new BoardModel(this);
    // A changed station updates its button's image, its rental tip line and its enabled state in
    // move mode.
    connect(m_board, &BoardModel::stationChanged, this, &FrmRent::showStation);
    // Painted at once, also in the middle of a longer command (the alert that follows a red row).
    connect(m_board, &BoardModel::colorChanged, this, [this] { m_listView1->viewport()->repaint(); });
    m_listView1 = new QTreeView(m_picture1);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setModel(m_board);
    setUpReportList(m_listView1, {800, 700, 2900, 1800, 700});
    m_board->setHeaderData(ColStation, Qt::Horizontal, LinkMarks::legendText(), Qt::ToolTipRole);
    // Header clicks go to sortBoard, which sorts the model itself, so Qt's own sort indicator
    // stays off.
    m_listView1->header()->setSectionsClickable(true);
    m_listView1->header()->setSortIndicatorShown(false);
    // The view's focus changes are handled in eventFilter to turn the commands on and off.
    m_listView1->installEventFilter(this);
    connect(m_listView1, &QTreeView::clicked, this, &FrmRent::boardClicked);
    // The arrow keys select as a click does; in move mode the selection stays on the source.
    connect(m_listView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!inMoveMode())
            boardClicked();
    });
    // A double-click on a row does what clicking that station's button does.
    connect(m_listView1, &QTreeView::doubleClicked, this, &FrmRent::boardDoubleClicked);
    connect(m_listView1->header(), &QHeaderView::sectionClicked, this, &FrmRent::sortBoard);
    pictureLayout->addWidget(m_listView1);
    layout->addWidget(m_picture1, 1);

    setCentralWidget(central);
    resize(1100, 640);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    // The minute timer fires every 60 s; each minute turn restarts it, so its ticks follow the
    // clock's minute rather than the start-up moment.
    m_timer1->setInterval(60000);
    connect(m_timer1, &QTimer::timeout, this, &FrmRent::timerTick);
    m_alerts = new TimeUpAlerts(m_board, this);
    // An alert's request for extra time reaches addPlayTime with the rental's check-in, so only
    // that rental is extended.
    connect(m_alerts, &TimeUpAlerts::extraTimeRequested, this, &FrmRent::addPlayTime);
    m_move = new MoveMode(m_board, m_toolbar1, {m_picture1, m_toolbar2}, this);
    m_links = new StationLinks(this);
    connect(m_links, &StationLinks::changed, this, &FrmRent::showLink);
    // Both link alerts are checked every 5 s by linkTick, and that timer is only started by
    // watchStations.
    m_lostLinks = new LostLinkAlerts(m_board, m_links, this);
    m_lockAlerts = new LockAlerts(m_board, m_links, this);
    m_linkTimer = new QTimer(this);
    m_linkTimer->setObjectName(QStringLiteral("LinkTimer"));
    m_linkTimer->setInterval(5000);
    connect(m_linkTimer, &QTimer::timeout, this, &FrmRent::linkTick);

    // Window keys go to handleKey, which maps F2 to F5 and Escape to commands.
    WindowKeys::install(this, [this](QKeyEvent* event) { return handleKey(event->key()); });

    auto* charges = new BoardCharges(m_board, m_listView1, m_toolbar1, this);
    connect(m_timer1, &QTimer::timeout, charges, &BoardCharges::refresh);
    // Timer1's minute runs from the clock's minute turn, on which the charges and the stations'
    // strips turn.
    m_minuteTurns = new MinuteTurns(this);
    connect(m_minuteTurns, &MinuteTurns::turned, this, [this] {
        // Restarting puts the next timeout 60 s after the turn; timerTick runs at once so the
        // board does not wait a whole minute.
        m_timer1->start();
        timerTick();
    });
    connect(m_minuteTurns, &MinuteTurns::turned, charges, &BoardCharges::refresh);
    pictureLayout->addWidget(charges->statusLine());

    m_serverLine = new QLabel(m_picture1);
    m_serverLine->setObjectName(QStringLiteral("ServerLine"));
    m_serverLine->hide();
    pictureLayout->addWidget(m_serverLine);
    // The hide timer is single-shot and only started after the link comes back; a loss stops it so
    // the down message stays until the next restore.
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
    // Each progress step shows its percentage; finishing hides the line again.
    connect(m_purge, &StatementPurge::progressed, this, [this](int percent) {
        m_purgeLine->setText(StatementPurge::progressText(percent));
        m_purgeLine->show();
    });
    connect(m_purge, &StatementPurge::finished, m_purgeLine, &QWidget::hide);
    // Started from the event loop, so load returns and the window can show before the first
    // progress.
    QTimer::singleShot(0, m_purge, &StatementPurge::start);
}

bool FrmRent::stillTidying()
{
    // While the purge is still tidying, history, reports, reprints and cash-up are turned away
    // with an information message; callers stop when this answers true.
    if (!StatementPurge::tidying())
        return false;
    ShowInfo(StatementPurge::TidyingMessage);
    return true;
}

void FrmRent::watchServerLink()
{
    ServerLink* link = ServerLink::instance();
    // A lost link stops any pending hide so the down message cannot vanish while the server is
    // still out of reach.
    connect(link, &ServerLink::lost, this, [this] {
        m_serverLineHide->stop();
        m_serverLine->setText(DataMessages::linkDown());
        m_serverLine->show();
    });
    connect(link, &ServerLink::settled, this,
            [](bool committed) { ShowInfo(DataMessages::outcomeSettled(committed)); });
    connect(link, &ServerLink::restored, this, [this] {
        // The board is reread first; if that reread meets the server down again, no back message
        // is shown.
        inBackground([this] { refreshBoard(); });
        if (ServerLink::instance()->isDown())
            return;
        m_serverLine->setText(DataMessages::linkBack());
        m_serverLine->show();
        m_serverLineHide->start();
    });
}

// Runs a command and turns only an unreachable server into an answer. Done means the command
// finished. Unsettled means writes are pending on the link, whose message is shown. Refused means
// nothing was pending and the command is reported refused. Any other database error and any other
// exception propagates to the caller.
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

// For work no one waits on, such as refreshes and valuations: an unreachable server is dropped
// silently, while any other error still propagates.
void FrmRent::inBackground(const std::function<void()>& work)
{
    try {
        work();
    } catch (const DatabaseError& error) {
        if (error.fault() != DatabaseFault::Unreachable)
            throw;
    }
}

// Startup gives the shop name, the first board and, when it is not empty, the last day whose old
// statements are to be purged.
void FrmRent::load()
{
    const StartupResult startup = RunStartup(CounterConnection(), Clock::now());
    m_shopName = startup.shop.cafeName;
    setWindowTitle(ApplicationTitle + QStringLiteral(" (") + m_shopName + QLatin1Char(')'));
    showStationBoard(startup.board);
    // No row is selected yet, so every station command starts off.
    SetCommandButtons(false, false, false, false, false, false);
    if (!startup.purgeLater.isEmpty())
        purgeLater(startup.purgeLater);
    // On a server another counter's writes reach this board as they commit.
    auto* notifier = new ChangeNotifier(this);
    connect(notifier, &ChangeNotifier::changed, this, [this] { inBackground([this] { refreshBoard(); }); });
    // After the notifier: once connected again it listens before the board is read.
    watchServerLink();
    // The timers start last, after the board and the notifications are in place.
    m_timer1->start();
    m_minuteTurns->start();
}

void FrmRent::showWhereLeft()
{
    // Only a window shown this way writes its place back in closeEvent.
    m_keepsPlace = true;
    const QByteArray place = QSettings(SettingsOwner, SettingsOwner).value(PlaceKey).toByteArray();
    // No stored place, or bytes restoreGeometry rejects, opens the window maximized.
    if (place.isEmpty() || !restoreGeometry(place)) {
        showMaximized();
        return;
    }
    show();
}

void FrmRent::RebuildStationBoard()
{
    // Rebuilds after the settings change the station count, reading the count afresh.
    showStationBoard(PrepareStationBoard(CounterConnection(), ReadStationCount(CounterConnection()), Clock::now()));
}

void FrmRent::showStationBoard(const StationBoardData& data)
{
    // All buttons are removed and recreated, so no button state survives a rebuild.
    m_toolbar1->clear();
    // The new board stands in station order: the next header click sorts afresh.
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    const int buttons = Stations::buttonCount(data.stationCount);
    for (int i = 1; i <= buttons; ++i) {
        QToolButton* button = m_toolbar1->addButton(Stations::key(i), Stations::buttonCaption(i));
        // Buttons beyond the configured station count are added, but disabled.
        button->setEnabled(i <= data.stationCount);
    }
    // One height for every row, tall enough for Thai marks above and below the line.
    const QFontMetrics metrics(m_listView1->font());
    m_board->rebuild(
        data,
        QSize(0, std::max(metrics.height(), metrics.boundingRect(QStringLiteral("ฐิ์ญู้ Ágy")).height()) + 4));
    // The rebuilt model has no link marks, so each station's mark is applied again when links are
    // watched.
    if (m_links->watching()) {
        for (int i = 1; i <= data.stationCount; ++i)
            showLink(i);
    }
    // Room for a link mark before the longest name, so that no name is cut short.
    const QStyle* style = m_listView1->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_listView1) + 1;
    const int needed = metrics.horizontalAdvance(Stations::boardText(Stations::MaxCount)) +
                       style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_listView1) + 6 * margin;
    // The column is only ever widened to fit, never narrowed.
    if (m_listView1->columnWidth(ColStation) < needed)
        m_listView1->setColumnWidth(ColStation, needed);
}

void FrmRent::showStation(const QString& key)
{
    QToolButton* button = m_toolbar1->button(key);
    // A key without a button, for example after a rebuild with fewer stations, is ignored.
    if (!button)
        return;
    const BoardModel::Station station = m_board->station(key);
    StationButtonBar::setImage(button,
                               station.occupied ? StationButtonBar::Occupied : StationButtonBar::Free);
    StationButtonBar::setTipLine(button, StationButtonBar::RentalLine,
                                 station.occupied ? station.custName : QString());
    // In move mode only free stations can be clicked.
    button->setEnabled(!station.occupied || !inMoveMode());
    // Whether an open screen is a disagreement depends on the rental.
    if (m_links->watching())
        showLink(Stations::comIdFromKey(key).toInt());
}

// Marks are chosen in order. No link gives NoMark. Linked, unlocked and free gives Unlocked.
// Otherwise linked gives Linked, and anything else Unlinked. Station 3, linked with an unlocked
// screen but occupied, therefore shows Linked.
void FrmRent::showLink(int station)
{
    const QString key = Stations::key(station);
    QToolButton* button = m_toolbar1->button(key);
    if (!button)
        return;
    const std::optional<StationLink> link = m_links->link(station);
    // An open screen is what a station in use shows; on a free one the books and the station disagree.
    const bool disagree = link && link->linked && !link->locked && !m_board->station(key).occupied;
    const StationButtonBar::LinkMark mark = !link          ? StationButtonBar::NoMark
                                            : disagree     ? StationButtonBar::Unlocked
                                            : link->linked ? StationButtonBar::Linked
                                                           : StationButtonBar::Unlinked;
    // With no link the text is empty, which clears both the button's link tip line and the board's
    // mark text.
    const QString text = link ? m_links->describe(station) : QString();
    StationButtonBar::setLinkMark(button, mark);
    StationButtonBar::setTipLine(button, StationButtonBar::LinkLine, text);
    m_board->setLinkMark(key, StationButtonBar::markIcon(mark), text);
}

void FrmRent::readEnrolled()
{
    // Nothing is read unless links are being watched.
    if (!m_links->watching())
        return;
    QSet<int> enrolled;
    for (const StationEnrolment& enrolment : StationEnrolments::list(CounterConnection())) {
        // Only enrolments never revoked count; their station IDs are parsed as integers.
        if (enrolment.revoked.isNull())
            enrolled.insert(enrolment.comId.toInt());
    }
    m_links->setEnrolled(enrolled);
}

void FrmRent::watchStations(StationService* service)
{
    // Both overloads do the same: watch, read the current enrolments, and start the 5-s link
    // checks.
    m_links->watch(service);
    readEnrolled();
    m_linkTimer->start();
}

void FrmRent::watchStations(StationLinkListener* listener)
{
    m_links->watch(listener);
    readEnrolled();
    m_linkTimer->start();
}

void FrmRent::linkTick()
{
    m_lostLinks->check();
    m_lockAlerts->check();
}

void FrmRent::refreshBoard()
{
    // Stations enrolled or forgotten meanwhile, by the command line or at another counter.
    readEnrolled();
    const QDateTime now = Clock::now();
    const int count = ReadStationCount(CounterConnection());
    // A row count that no longer matches the stored station count means the board's shape changed,
    // so it is rebuilt instead of updated.
    if (count != m_board->rowCount()) {
        // Another counter changed the station count: a new board, as after the settings.
        if (inMoveMode())
            leaveMoveMode();
        showStationBoard(ReadStationBoard(CounterConnection(), count, now));
        SetCommandButtons(false, false, false, false, false, false);
        return;
    }
    m_board->update(ReadStationBoard(CounterConnection(), count, now));
    // The commands follow the selected station's new state while the board is in use.
    const bool inUse = commandEnabled(QStringLiteral("New")) || commandEnabled(QStringLiteral("Pay"));
    if (!inMoveMode() && inUse)
        boardClicked();
}

int FrmRent::boardRow(const QString& key) const
{
    return m_board->row(key);
}

QString FrmRent::cellText(const QString& key, int column) const
{
    return m_board->text(key, column);
}

int FrmRent::rowColor(const QString& key) const
{
    return m_board->color(key);
}

void FrmRent::ChangeListviewColor(const QString& key, int color)
{
    m_board->setColor(key, color);
}

void FrmRent::SetCommandButtons(bool newOn, bool changeOn, bool deleteOn, bool cancelOn, bool payOn, bool historyOn)
{
    // Argument order is New, Change, Delete, Cancel, Pay, History, which is not the toolbar's
    // order; an action that cannot be found is skipped.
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
    return m_board->selectedKey(m_listView1);
}

void FrmRent::selectBoardRow(const QString& key)
{
    const int row = boardRow(key);
    // A key with no row answers -1 and is ignored.
    if (row < 0)
        return;
    const QModelIndex index = m_board->index(row, ColStation);
    m_listView1->setCurrentIndex(index);
    // Selecting fires selectionChanged, which outside move mode also runs boardClicked.
    m_listView1->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_listView1->scrollTo(index);
}

bool FrmRent::inMoveMode() const
{
    return m_move->active();
}

QToolButton* FrmRent::selectedStationButton() const
{
    // An empty board, or one with no selection, gives no button, and callers then do nothing.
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
    // A free station offers only New; an occupied one offers Change, Delete, Pay and History.
    // Cancel belongs to move mode alone.
    if (!m_board->isOccupied(button->objectName()))
        SetCommandButtons(true, false, false, false, false, false);
    else
        SetCommandButtons(false, true, true, false, true, true);
}

void FrmRent::boardDoubleClicked()
{
    QToolButton* button = selectedStationButton();
    if (button && ensureOperator())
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
    // Swallowing the event keeps Qt from showing the caption as a tooltip.
    if (event->type() == QEvent::ToolTip && m_buttonsWithoutTip.contains(watched))
        return true;
    if (watched == m_listView1) {
        // Deferred to the next event loop pass so the click that gave the focus has set the
        // selection first.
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
        // Escape cancels move mode while Cancel is on, and otherwise asks whether to exit.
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
    // In move mode occupied buttons are disabled by showStation, so a free button here is the
    // move's target.
    if (!m_board->isOccupied(button->objectName())) {
        if (inMoveMode())
            MoveRental(cellText(m_move->source(), ColStation), m_move->source(), button->text(),
                       button->objectName());
        else
            StartRental(button->text(), button->objectName());
    } else {
        PayRental(button->text(), button->objectName());
    }
}

void FrmRent::commandClick(const QString& key)
{
    // Exit and Cancel need neither a selected station nor an operator check.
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
    if (!button || inMoveMode() || !ensureOperator())
        return;
    const QString station = button->objectName();
    const bool occupied = m_board->isOccupied(station);
    if (key == QLatin1String("New")) {
        // New acts only on a free station; every other command acts only on an occupied one.
        if (!occupied)
            stationButtonClick(button);
    } else if (!occupied) {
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
    // Only Cancel stays enabled until the move ends.
    m_move->enter(selectedKey());
    SetCommandButtons(false, false, false, true, false, false);
}

void FrmRent::leaveMoveMode()
{
    m_move->leave();
    // Leaves the commands of an occupied row, which after a move is the target, selected just
    // before.
    SetCommandButtons(false, true, true, false, true, true);
}

void FrmRent::showHistory(const QString& custId)
{
    if (stillTidying())
        return;
    frmHistory window(this);
    WindowLinks::connectHistory(window);
    window.InitForm(custId);
    runDialog(window);
}

bool FrmRent::askForOperator()
{
    // A shop without accounts needs no login: this answers true with nobody signed in.
    if (!Accounts::anyAccounts(CounterConnection())) {
        showOperator();
        return true;
    }
    FrmLogin login(this);
    runDialog(login);
    // A cancelled login answers false and keeps whoever was signed in before.
    if (!login.SelectedFlag || !login.retAccount)
        return false;
    // The old session is ended before the new one begins, so only one is open at a time.
    if (OperatorSession::signedIn())
        OperatorSession::end(CounterConnection());
    OperatorSession::begin(CounterConnection(), *login.retAccount);
    showOperator();
    return true;
}

bool FrmRent::ensureOperator()
{
    try {
        // A valid session just refreshes the operator line and lets the command go on.
        if (OperatorSession::stillValid(CounterConnection())) {
            showOperator();
            return true;
        }
    } catch (const DatabaseError& error) {
        // The command itself meets the outage and says so.
        if (error.fault() != DatabaseFault::Unreachable)
            throw;
        return true;
    }
    showOperator();
    ShowInfo(OperatorSession::SignInAgain);
    // The session is no longer valid: the operator is told, and the command runs only if a new
    // login succeeds.
    return askForOperator();
}

bool FrmRent::refused(OwnerCommand command)
{
    // True after showing the refusal when the current role may not run the command.
    const std::optional<QString> refusal = Permissions::refusal(OperatorSession::current().role, command);
    if (refusal)
        ShowError(*refusal);
    return refusal.has_value();
}

void FrmRent::showOperator()
{
    const Operator& who = OperatorSession::current();
    m_operatorLine->setText(QStringLiteral("ผู้ใช้: %1 (%2)").arg(who.name, Accounts::roleText(who.role)));
    // The line is visible only while someone is signed in.
    m_operatorLineAction->setVisible(OperatorSession::signedIn());
}

void FrmRent::switchOperator()
{
    if (!Accounts::anyAccounts(CounterConnection())) {
        ShowInfo(QStringLiteral("ร้านยังไม่มีบัญชีผู้ใช้  เจ้าของร้านสร้างบัญชีได้ที่ปุ่ม \"ผู้ใช้\""));
        return;
    }
    askForOperator();
}

void FrmRent::logOut()
{
    // Without anyone signed in, logging out acts as switching user.
    if (!OperatorSession::signedIn()) {
        switchOperator();
        return;
    }
    OperatorSession::end(CounterConnection());
    showOperator();
    // The counter waits for the next operator; a cancelled login leaves nobody signed in.
    askForOperator();
}

void FrmRent::openAccounts()
{
    if (refused(OwnerCommand::Accounts))
        return;
    FrmAccounts window(this);
    runDialog(window);
    // The first account was just made: from now on the counter knows who works at it.
    if (!OperatorSession::signedIn() && Accounts::anyAccounts(CounterConnection()))
        askForOperator();
}

void FrmRent::menuClick(const QString& key)
{
    if (key == QLatin1String("SwitchUser")) {
        switchOperator();
        return;
    }
    if (key == QLatin1String("Logout")) {
        logOut();
        return;
    }
    // Switching user, logging out and exiting are the only menu commands that skip the operator
    // check.
    if (key != QLatin1String("Exit") && !ensureOperator())
        return;
    if (key == QLatin1String("Accounts")) {
        openAccounts();
    } else if (key == QLatin1String("Setup")) {
        if (refused(OwnerCommand::Settings))
            return;
        frmSetup window(this);
        WindowLinks::addCounterPanel(window);
        // A changed station count rebuilds the board while the settings are still open.
        connect(&window, &frmSetup::stationBoardChanged, this, &FrmRent::RebuildStationBoard);
        window.setLinkText([this](int station) { return m_links->describe(station); });
        // These menu windows run through runModalToOwner directly, not through m_runDialog.
        runModalToOwner(window);
        // A station may have been forgotten there.
        readEnrolled();
    } else if (key == QLatin1String("Member")) {
        frmMember window(this);
        WindowLinks::connectMembers(window);
        runModalToOwner(window);
    } else if (key == QLatin1String("MemberType")) {
        if (refused(OwnerCommand::MemberTypes))
            return;
        frmMemberType window(this);
        runModalToOwner(window);
    } else if (key == QLatin1String("Find")) {
        // The pick is not used here; the window is discarded so the next search starts afresh.
        frmFindMem window(this);
        runModalToOwner(window);
    } else if (key == QLatin1String("Report")) {
        if (stillTidying())
            return;
        FrmReport window(m_shopName, this);
        WindowLinks::connectReport(window, m_shopName);
        runModalToOwner(window);
    } else if (key == QLatin1String("Receipt")) {
        if (!stillTidying())
            ReceiptPrinting::reprint(this);
    } else if (key == QLatin1String("CashUp")) {
        if (stillTidying())
            return;
        FrmCashUp window(m_shopName, this);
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
    // The window closes first, so closeEvent has stopped the timers and saved its place before the
    // end is announced.
    emit programEnded();
}

void FrmRent::closeEvent(QCloseEvent* event)
{
    // All three timers stop so no tick reaches a closing window.
    m_timer1->stop();
    m_minuteTurns->stop();
    m_linkTimer->stop();
    if (m_keepsPlace)
        QSettings(SettingsOwner, SettingsOwner).setValue(PlaceKey, saveGeometry());
    // Open alerts and other windows of ours end with the main window.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only visible top-level children are closed, such as alerts opened as separate windows.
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
    // All three alert kinds share one beeper; the last receives the moved copy.
    m_alerts->setBeeper(beeper);
    m_lostLinks->setBeeper(beeper);
    m_lockAlerts->setBeeper(std::move(beeper));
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
    // The write runs inside the dialog's save. Only Refused keeps the dialog open; Unsettled
    // closes it with no result.
    dialog.setSubmit([&] {
        try {
            // The check-in time is taken inside the submit, so the board shows the same moment
            // that was written.
            now = Clock::now();
            return attempt([&] {
                       result = WriteCheckIn(CounterConnection(), Stations::comIdFromKey(key), dialog.retMemID, dialog.retMemName,
                                             dialog.retTime, now);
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
    // Nothing changes on the board after a cancel, or when the write never completed.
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
        // The customer is playing at another station, so the board is reread to show where.
        refreshBoard();
        return;
    default:
        return;
    }
    OccupiedStation started;
    started.custId = dialog.retMemID;
    started.custName = dialog.retMemName;
    started.checkIn = now;
    started.timeLock = dialog.retTime;
    // Selected while still free: the button shows the name first, the charges on their next refresh.
    selectBoardRow(key);
    // The board is updated from what was written, without rereading the database.
    m_board->occupy(key, started);
    // The selected station is now occupied: offer its commands at once.
    boardClicked();
}

void FrmRent::PayRental(const QString& caption, const QString& key)
{
    std::optional<RentalBill> bill;
    // Not Done means attempt has already told the operator, so the method just returns.
    if (attempt([&] {
            bill = PrepareCheckOut(CounterConnection(), Stations::comIdFromKey(key), Clock::now(), m_board->seen(key));
        }) != Attempt::Done)
        return;
    if (!bill) {
        showConflict(GoneMessage);
        return;
    }
    FrmPayCom dialog(this);
    dialog.setBill(caption, *bill);
    // The PromptPay ID is read from the counter settings at every payment, so a change in the
    // settings applies at once.
    dialog.setPromptPayId(LoadCounterSettings(CounterConnection()).promptPayId);
    // The outer empty means nothing was recorded, the inner empty means the rental was gone, and a
    // value is the statement ID for the receipt.
    std::optional<std::optional<QString>> paid;
    std::exception_ptr failure;
    dialog.setSubmit([&] {
        try {
            return attempt([&] {
                       paid.emplace(RecordPayment(CounterConnection(), *bill, dialog.retDiscount, dialog.retPaymentMethod));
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
    // The freed station is shown before the receipt is offered for the new statement.
    ReceiptPrinting::afterPayment(this, *stmId);
}

void FrmRent::DeleteRental(const QString&, const QString& key)
{
    std::optional<CancelledRental> cancelled;
    if (attempt([&] {
            // Cancelling goes by station and by what the board saw, so a rental changed elsewhere
            // gives no result and counts as gone.
            cancelled = CancelRental(CounterConnection(), Stations::comIdFromKey(key), Clock::now(), m_board->seen(key));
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
    m_board->free(key);
    selectBoardRow(key);
    boardClicked();
}

void FrmRent::showConflict(const QString& message)
{
    ShowInfo(message);
    refreshBoard();
}

// Move mode is left in every outcome; a target taken elsewhere and a source gone elsewhere each
// get their own message.
void FrmRent::MoveRental(const QString&, const QString& sourceKey, const QString&, const QString& targetKey)
{
    RentalResult moved = RentalResult::Gone;
    if (attempt([&] {
            moved = MoveRentalRows(CounterConnection(), Stations::comIdFromKey(sourceKey), Stations::comIdFromKey(targetKey),
                                   m_board->seen(sourceKey));
        }) != Attempt::Done) {
        leaveMoveMode();
        return;
    }
    if (moved != RentalResult::Done) {
        leaveMoveMode();
        showConflict(moved == RentalResult::Taken ? TakenMessage(cellText(targetKey, ColStation)) : GoneMessage);
        return;
    }
    // The target is selected before the model row moves, so the selection follows the rental.
    selectBoardRow(targetKey);
    m_board->move(sourceKey, targetKey);
    leaveMoveMode();
}

void FrmRent::timerTick()
{
    // An unreachable server during the refresh also skips this minute's alert check.
    inBackground([this] {
        refreshBoard();
        m_alerts->check();
    });
}

void FrmRent::addPlayTime(const QString& key, const QDateTime& checkIn, int minutes)
{
    // Only the rental the alert was raised for: a freed, moved or new rental is left alone.
    std::optional<int> timeLock;
    // Not Done means the outage was already reported, and the time lock stays unchanged.
    if (attempt([&] { timeLock = AddExtraTime(CounterConnection(), Stations::comIdFromKey(key), checkIn, minutes); }) !=
        Attempt::Done)
        return;
    if (!timeLock) {
        // Ended or moved, here or at another counter: the board shows where it stands.
        refreshBoard();
        return;
    }
    m_board->setTimeLock(key, *timeLock);
}
