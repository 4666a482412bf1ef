#include "desk/members/frmfindmem.h"

#include "domain/membernamesearch.h"
#include "domain/members.h"
#include "store/connection.h"
#include "widgets/recordlistmodel.h"
#include "widgets/windowparts.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

namespace {

// Hits read at a time: more than a screen of the list holds.
constexpr int ScreenRows = 64;

// Selects the search text whenever the field gets the focus; the field has no other key handling.
class SelectOnFocus : public QObject
{
public:
    explicit SelectOnFocus(QLineEdit* field) : QObject(field), m_field(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_field && event->type() == QEvent::FocusIn) {
            m_field->selectAll();
            // A mouse click places the cursor after focus-in; select again once it has.
            QTimer::singleShot(0, m_field, [field = m_field] {
                if (field->hasFocus())
                    field->selectAll();
            });
        }
        return false;
    }

private:
    QLineEdit* m_field;
};

} // namespace

frmFindMem::frmFindMem(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFindMem"));
    setWindowTitle(QStringLiteral("ค้นหารหัสลูกค้า"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeTitleLabel(QStringLiteral("ค้นหา"), QStringLiteral("lblTitle"), this));

    m_toolbar1 = makeCommandBar(
        QStringLiteral("Toolbar1"),
        {{QStringLiteral("Find"), QStringLiteral("ค้นหา"), QStringLiteral("ค้นหาข้อมูล"), QStringLiteral("find")},
         {QStringLiteral("OK"), QStringLiteral("ตกลง"), QStringLiteral("ตกลง"), QStringLiteral("ok")},
         {QStringLiteral("Cancel"), QStringLiteral("  ยกเลิก  "), QStringLiteral("ยกเลิก"), QStringLiteral("cancel")}},
        this);
    connect(m_toolbar1, &QToolBar::actionTriggered, this, [this](QAction* action) { buttonClick(action->objectName()); });
    layout->addWidget(m_toolbar1);

    auto* searchRow = new QHBoxLayout;
    // The search is always by name; the option is there to say so.
    m_option1 = new QRadioButton(QStringLiteral("ชื่อ-สกุล"), this);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option1->setChecked(true);
    searchRow->addWidget(m_option1);
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    new SelectOnFocus(m_text1);
    connect(m_text1, &QLineEdit::returnPressed, this, [this] { buttonClick(QStringLiteral("Find")); });
    searchRow->addWidget(m_text1, 1);
    layout->addLayout(searchRow);

    m_results = new RecordListModel({QStringLiteral("รหัสสมาชิก"), QStringLiteral("ชื่อ-สกุล")},
                                    {Qt::AlignLeft, Qt::AlignLeft}, this);
    m_listView1 = new QTreeView(this);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setModel(m_results);
    m_listView1->setMinimumWidth(setUpReportList(m_listView1, {1100, 4000}) + 24);
    connect(m_listView1, &QTreeView::doubleClicked, this, [this] { buttonClick(QStringLiteral("OK")); });
    layout->addWidget(m_listView1, 1);

    // The search field is first in the tab order (the option beside it comes after it), so
    // Shift+Tab from the field goes round to the list.
    setTabOrder(m_text1, m_option1);
    setTabOrder(m_option1, m_listView1);
    m_text1->setFocus();
}

void frmFindMem::buttonClick(const QString& key)
{
    if (key == QLatin1String("Find"))
        find();
    else if (key == QLatin1String("OK"))
        pick();
    else if (key == QLatin1String("Cancel"))
        reject();
}

void frmFindMem::find()
{
    // The hits come in name order a screen at a time, the next screen as the list reaches its end.
    auto search = std::make_shared<MemberNameSearch>(CounterConnection(), m_text1->text());
    const auto screen = [search] {
        QList<QStringList> rows;
        for (const FoundMember& member : search->next(ScreenRows))
            rows.append({member.id, member.name});
        return rows;
    };
    m_results->setRecords(screen(), screen);
    // OK picks the first row until the operator moves.
    if (m_results->rowCount() > 0)
        m_listView1->setCurrentIndex(m_results->index(0, 0));
}

void frmFindMem::pick()
{
    const QModelIndex current = m_listView1->currentIndex();
    if (m_results->rowCount() == 0 || !current.isValid())
        return;
    SelectedFlag = true;
    retMemID = m_results->text(current.row(), 0);
    retMemName = m_results->text(current.row(), 1);
    accept();
}

void frmFindMem::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
