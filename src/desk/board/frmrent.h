#pragma once

#include "desk/board/boardmodel.h"
#include "domain/permissions.h"
#include "domain/rentals.h"
#include "domain/stationboard.h"

#include <QDateTime>
#include <QMainWindow>

#include <functional>

class QDialog;
class QLabel;
class QStandardItem;
class QStandardItemModel;
class MinuteTurns;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class LockAlerts;
class LostLinkAlerts;
class StationButtonBar;
class StationLinkListener;
class StationLinks;
class StationService;
class MoveMode;
class StatementPurge;
class TimeUpAlerts;

// The main window: the station board, the station buttons, the main menu and the rental commands.
class FrmRent : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int ColorBlack = BoardModel::ColorBlack;
    static constexpr int ColorRed = BoardModel::ColorRed;
    static inline const QString ApplicationTitle = QStringLiteral("Brimvale");
    static inline const QString ExitPrompt = QStringLiteral("ต้องการออกจากโปรแกรม  หรือไม่");
    // Another counter acted on the station between what the operator saw and the click.
    static inline const QString GoneMessage = QStringLiteral("รายการนี้ถูกปิดหรือย้ายจากเครื่องอื่นแล้ว");
    static QString TakenMessage(const QString& stationText);
    enum Column {
        ColStation = BoardModel::ColStation,
        ColCode = BoardModel::ColCode,
        ColName = BoardModel::ColName,
        ColTimeIn = BoardModel::ColTimeIn,
        ColHours = BoardModel::ColHours,
        ColumnCount = BoardModel::ColumnCount
    };

    explicit FrmRent(QWidget* parent = nullptr);
    ~FrmRent() override;

    // Start-up on the open database: settings row, purge, shop name, station board, timer.
    void load();
    // Asks who works at the counter once the shop keeps accounts (nothing is asked before); false
    // when the login was cancelled.
    bool askForOperator();
    // The line that names the operator.
    QLabel* operatorLine() const { return m_operatorLine; }
    // Shows the window where and as the operator left it last time, maximised the first time.
    void showWhereLeft();

    // Sets the text colour of a board row and its cells (0 black, 255 red).
    void ChangeListviewColor(const QString& key, int color);
    // New, Change, Delete, Cancel, Pay, History; Exit is left alone.
    void SetCommandButtons(bool newOn, bool changeOn, bool deleteOn, bool cancelOn, bool payOn, bool historyOn);
    // Builds the board and the button bar anew for the station count stored in the settings.
    void RebuildStationBoard();
    // Brings the board in line with the stations as they stand in the database (another counter's
    // check-ins, payments, moves, extra time, station count). A row whose rental is unchanged keeps
    // its colour: the red of an alert lives only on the board.
    void refreshBoard();

    // The rental procedures the commands reach.
    void StartRental(const QString& caption, const QString& key);
    void PayRental(const QString& caption, const QString& key);
    void DeleteRental(const QString& stationText, const QString& key);
    void MoveRental(const QString& sourceText, const QString& sourceKey, const QString& targetCaption,
                    const QString& targetKey);

    // The handlers of the station buttons, the rental command toolbar and the main menu.
    void stationButtonClick(QToolButton* button);
    void commandClick(const QString& key);
    void menuClick(const QString& key);
    // The minute timer's check of booked play times.
    void timerTick();
    // Shows the links the station service running in this program reports, and alerts of a
    // station in use that lost its link or a free one that does not hold its lock.
    void watchStations(StationService* service);
    // The same from what the service beside the server publishes.
    void watchStations(StationLinkListener* listener);
    // The link timer's check of stations in use without a link and free ones without their lock.
    void linkTick();

    // The board as other windows and tests see it.
    QStandardItemModel* board() const { return m_board; }
    StationButtonBar* stationButtons() const { return m_toolbar1; }
    QToolBar* commandBar() const { return m_toolbar3; }
    QToolBar* menuBar2() const { return m_toolbar2; }
    QTreeView* boardView() const { return m_listView1; }
    QTimer* minuteTimer() const { return m_timer1; }
    QTimer* linkTimer() const { return m_linkTimer; }
    StationLinks* stationLinks() const { return m_links; }
    // The line that says the server is out of reach, and when it is back.
    QLabel* serverLine() const { return m_serverLine; }
    // The line that tells how far the purge of a long-closed file has come.
    QLabel* purgeLine() const { return m_purgeLine; }
    StatementPurge* purge() const { return m_purge; }
    int boardRow(const QString& key) const;
    QString cellText(const QString& key, int column) const;
    int rowColor(const QString& key) const;
    QString selectedKey() const;
    void selectBoardRow(const QString& key);
    bool inMoveMode() const;
    bool commandEnabled(const QString& key) const;

    // How the modal dialogs of the rental commands are run (exec by default); tests answer them.
    using DialogRunner = std::function<void(QDialog&)>;
    void setDialogRunner(DialogRunner runner);
    // The sound of a time-up alert (the platform's beep by default).
    void setBeeper(std::function<void()> beeper);

signals:
    // The operator confirmed Exit: the program ends.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void showStationBoard(const StationBoardData& data);
    // The station's button shows its state on the board.
    void showStation(const QString& key);
    // The station's button and row show its link.
    void showLink(int station);
    // The stations enrolled as the books say now.
    void readEnrolled();
    // The click behaviour of the board: the commands that suit the selected station.
    void boardClicked();
    void boardDoubleClicked();
    void sortBoard(int column);
    bool handleKey(int key);
    void askToExit();
    QToolButton* selectedStationButton() const;
    void runDialog(QDialog& dialog);
    // A station freed by payment or cancellation: free button, blank black row, New only.
    void showStationFreed(const QString& key);
    void enterMoveMode();
    void leaveMoveMode();
    void showHistory(const QString& custId);
    // An alert's OK with extra minutes for the rental that began at checkIn.
    void addPlayTime(const QString& key, const QDateTime& checkIn, int minutes);
    // Says why nothing was written and shows what the other counter did.
    void showConflict(const QString& message);
    // Runs a command that needs the server. When the link is down the command wrote nothing and
    // the operator is told so (Refused), or the link broke during its commit and its outcome is
    // looked up once connected (Unsettled).
    enum class Attempt { Done, Refused, Unsettled };
    Attempt attempt(const std::function<void()>& command);
    // Work nobody clicked for (the minute tick, another counter's change): an outage leaves it
    // undone, the line says why and the board is read again once connected.
    void inBackground(const std::function<void()>& work);
    void watchServerLink();
    void purgeLater(const QString& lastDay);
    // A command that reads statements says so instead while old ones are still being taken away.
    bool stillTidying();
    // Before a command: an operator whose account has gone (deleted at another counter) signs in
    // again first. False when nobody did.
    bool ensureOperator();
    // Refuses `command` to the operator's role with the message that names the owner's.
    bool refused(OwnerCommand command);
    void showOperator();
    void switchOperator();
    void logOut();
    void openAccounts();

    BoardModel* m_board = nullptr;
    QWidget* m_picture1 = nullptr;
    QTreeView* m_listView1 = nullptr;
    StationButtonBar* m_toolbar1 = nullptr;
    QToolBar* m_toolbar2 = nullptr;
    QToolBar* m_toolbar3 = nullptr;
    QTimer* m_timer1 = nullptr;
    MinuteTurns* m_minuteTurns = nullptr;
    QLabel* m_serverLine = nullptr;
    QTimer* m_serverLineHide = nullptr;
    QLabel* m_purgeLine = nullptr;
    QLabel* m_operatorLine = nullptr;
    // A toolbar shows its widgets itself: the line is shown and hidden through its action.
    QAction* m_operatorLineAction = nullptr;
    StatementPurge* m_purge = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QList<QObject*> m_buttonsWithoutTip;
    DialogRunner m_runDialog;
    MoveMode* m_move = nullptr;
    TimeUpAlerts* m_alerts = nullptr;
    StationLinks* m_links = nullptr;
    LostLinkAlerts* m_lostLinks = nullptr;
    LockAlerts* m_lockAlerts = nullptr;
    QTimer* m_linkTimer = nullptr;
    // Shown by showWhereLeft: its place is kept for the next start.
    bool m_keepsPlace = false;
    // Read at start-up only: a name changed in the settings shows after the next start.
    QString m_shopName = ShopIdentity().cafeName;
};
