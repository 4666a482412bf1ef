#include "widgets/thaidateedit.h"

#include "base/formatting.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace {

constexpr int EraOffset = 543;

// The editor keeps the Gregorian pattern dd/MM/yyyy underneath; only a complete four-digit year is
// moved between the eras, so that a year being typed is left as it stands. False for a complete
// year that has no four-digit counterpart.
bool shiftYear(QString& text, int offset)
{
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return true;
    const QString year = text.mid(slash + 1);
    bool ok = false;
    const int value = year.toInt(&ok);
    if (!ok || year.size() != 4)
        return true;
    if (value + offset < 1000 || value + offset > 9999)
        return false;
    text = text.left(slash + 1) + QString::number(value + offset);
    return true;
}

// The calendar of the popup with a heading of our own: Thai month name and Buddhist-era year.
class ThaiCalendar : public QCalendarWidget
{
public:
    explicit ThaiCalendar(QWidget* parent = nullptr) : QCalendarWidget(parent)
    {
        setObjectName(QStringLiteral("ThaiCalendar"));
        setLocale(QLocale(QLocale::Thai, QLocale::Thailand));
        setNavigationBarVisible(false);
        setGridVisible(true);
        setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);

        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("ThaiCalendarHeading"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(2, 2, 2, 2);
        const auto button = [&](const QString& name, const QString& text, const QString& tip, auto step) {
            auto* b = new QToolButton(bar);
            b->setObjectName(name);
            b->setText(text);
            b->setToolTip(tip);
            b->setAutoRaise(true);
            connect(b, &QToolButton::clicked, this, step);
            row->addWidget(b);
        };
        button(QStringLiteral("PreviousYear"), QStringLiteral("«"), QStringLiteral("ปีก่อน"),
               [this] { showPreviousYear(); });
        button(QStringLiteral("PreviousMonth"), QStringLiteral("‹"), QStringLiteral("เดือนก่อน"),
               [this] { showPreviousMonth(); });
        m_heading = new QLabel(bar);
        m_heading->setObjectName(QStringLiteral("MonthAndYear"));
        m_heading->setAlignment(Qt::AlignCenter);
        row->addWidget(m_heading, 1);
        button(QStringLiteral("NextMonth"), QStringLiteral("›"), QStringLiteral("เดือนถัดไป"),
               [this] { showNextMonth(); });
        button(QStringLiteral("NextYear"), QStringLiteral("»"), QStringLiteral("ปีถัดไป"),
               [this] { showNextYear(); });
        if (auto* box = qobject_cast<QBoxLayout*>(layout()))
            box->insertWidget(0, bar);

        connect(this, &QCalendarWidget::currentPageChanged, this, &ThaiCalendar::updateHeading);
        updateHeading(yearShown(), monthShown());
        m_bar = bar;
    }

    // The calendar sizes itself for its own navigation bar, hidden here: without room for ours
    // the popup would cut off the last week.
    QSize sizeHint() const override { return withHeading(QCalendarWidget::sizeHint()); }
    QSize minimumSizeHint() const override { return withHeading(QCalendarWidget::minimumSizeHint()); }

private:
    QSize withHeading(QSize size) const
    {
        const QSize bar = m_bar->sizeHint();
        return {qMax(size.width(), bar.width()), size.height() + bar.height()};
    }

    void updateHeading(int year, int month)
    {
        m_heading->setText(locale().standaloneMonthName(month) + QLatin1Char(' ') +
                           QString::number(year + EraOffset));
    }

    QLabel* m_heading = nullptr;
    QWidget* m_bar = nullptr;
};

} // namespace

ThaiDateEdit::ThaiDateEdit(QWidget* parent) : ThaiDateEdit(QDate(2000, 1, 1), parent) {}

ThaiDateEdit::ThaiDateEdit(QDate date, QWidget* parent) : QDateEdit(date, parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // Four digits in either era.
    setDateRange(QDate(1000, 1, 1), QDate(9999 - EraOffset, 12, 31));
    setCalendarPopup(true);
    setCalendarWidget(new ThaiCalendar(this));
    setDate(date);
    lineEdit()->installEventFilter(this);
}

void ThaiDateEdit::keyPressEvent(QKeyEvent* event)
{
    // A part typed full moves on to the next by itself: the slash typed after it belongs to that
    // move, and must not skip the next part as well.
    if (event->text() == QStringLiteral("/")) {
        const QLineEdit* edit = lineEdit();
        const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        if (at > 0 && edit->text().at(at - 1) == QLatin1Char('/')) {
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
}

bool ThaiDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A click into a part selects it, so that what is typed next replaces it.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
    return QDateEdit::eventFilter(watched, event);
}

QString ThaiDateEdit::textFromDateTime(const QDateTime& dateTime) const
{
    return DateToThaiText(dateTime.date());
}

QDateTime ThaiDateEdit::dateTimeFromText(const QString& text) const
{
    QString gregorian = text;
    if (!shiftYear(gregorian, -EraOffset))
        return {};
    return QDateEdit::dateTimeFromText(gregorian);
}

QValidator::State ThaiDateEdit::validate(QString& input, int& pos) const
{
    QString gregorian = input;
    if (!shiftYear(gregorian, -EraOffset))
        return QValidator::Invalid;
    const QValidator::State state = QDateEdit::validate(gregorian, pos);
    if (shiftYear(gregorian, EraOffset))
        input = gregorian;
    return state;
}

void ThaiDateEdit::fixup(QString& input) const
{
    QString gregorian = input;
    if (!shiftYear(gregorian, -EraOffset))
        return;
    QDateEdit::fixup(gregorian);
    if (shiftYear(gregorian, EraOffset))
        input = gregorian;
}
