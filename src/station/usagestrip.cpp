/*
 * Keeps a strip of five labels on top and wholly inside one corner of its screen's available area.
 * setFigures fills the labels and window title and re-places the strip when its wanted size
 * changes; placeInCorner sizes it within the area, then keepInCorner moves it, which resizeEvent
 * also calls. A click steps to the next corner, and close and minimise are refused.
 */
#include "station/usagestrip.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gap in pixels kept between the strip and each edge of the screen's available area.
constexpr int Margin = 12;

QLabel* figure(const QString& name, int pointSize, QWidget* parent)
{
    auto* shown = new QLabel(parent);
    shown->setObjectName(name);
    QFont font = shown->font();
    font.setPointSize(pointSize);
    shown->setFont(font);
    return shown;
}

} // namespace

UsageStrip::UsageStrip(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(u"UsageStrip { background: #1d2b36; border: 1px solid #5b7183; } QLabel { color: #f2f2ee; }"
                  u" QLabel#warning { color: #ffcf5c; }"_s);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setToolTip(u"คลิกเพื่อย้ายไปอีกมุมหนึ่ง"_s);
    m_station = figure(u"station"_s, 18, this);
    m_used = figure(u"used"_s, 16, this);
    m_left = figure(u"left"_s, 16, this);
    m_charge = figure(u"charge"_s, 18, this);
    m_warning = figure(u"warning"_s, 14, this);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->addWidget(m_station, 0, 0);
    layout->addWidget(m_charge, 0, 1, Qt::AlignRight);
    layout->addWidget(m_used, 1, 0);
    layout->addWidget(m_left, 1, 1, Qt::AlignRight);
    layout->addWidget(m_warning, 2, 0, 1, 2);
    m_warning->hide();
}

void UsageStrip::setFigures(const QString& station, const QString& used, const QString& left,
                            const QString& charge, const QString& warning)
{
    m_station->setText(station);
    m_used->setText(used);
    m_left->setText(left);
    // Empty time-left or warning texts hide their labels, so an unbooked session shows no blank
    // cells.
    m_left->setVisible(!left.isEmpty());
    m_charge->setText(charge);
    m_warning->setText(warning);
    m_warning->setVisible(!warning.isEmpty());
    // The same figures name the window, for what reads windows rather than pixels (a screen reader,
    // a look at the window list).
    QStringList shown{station, used};
    for (const QString& text : {left, charge, warning}) {
        if (!text.isEmpty())
            shown.append(text);
    }
    // A window title is one line, so newlines in any figure become spaces.
    setWindowTitle(shown.join(u" · "_s).replace(u'\n', u' '));
    // Longer figures keep the strip's outer edges in its corner; shorter ones shrink it.
    if (layout())
        layout()->activate();
    // Only a change in wanted size re-places the strip; the same size leaves it where it is.
    if (size() != sizeHint().expandedTo(minimumSizeHint()))
        placeInCorner();
}

QRect UsageStrip::area() const
{
    // Without any screen the result is a null rect, and both placing methods then leave the strip
    // unmoved.
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    return shownOn ? shownOn->availableGeometry().adjusted(Margin, Margin, -Margin, -Margin) : QRect();
}

void UsageStrip::placeInCorner()
{
    const QRect within = area();
    if (within.isNull())
        return;
    if (layout())
        layout()->activate();
    // Capping the size at the area keeps later layout growth, such as the warning appearing, from
    // pushing the strip past the screen.
    setMaximumSize(within.size());
    resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(within.size()));
    keepInCorner();
}

void UsageStrip::keepInCorner()
{
    const QRect within = area();
    if (within.isNull())
        return;
    const bool right = m_corner == Corner::TopRight || m_corner == Corner::BottomRight;
    const bool bottom = m_corner == Corner::BottomRight || m_corner == Corner::BottomLeft;
    // On a 1920-wide screen the area runs from 12 and is 1896 wide; a 300-wide strip on the right
    // gets x = 12 + 1896 - 300 = 1608.
    const int x = right ? within.x() + within.width() - width() : within.x();
    const int y = bottom ? within.y() + within.height() - height() : within.y();
    // A strip larger than the area keeps its top left edge inside rather than going off-screen.
    move(std::max(x, within.x()), std::max(y, within.y()));
}

void UsageStrip::resizeEvent(QResizeEvent* event)
{
    // The layout grows the window from its top left when a line appears (the warning): the strip
    // goes back into its corner rather than past the screen's edge.
    QWidget::resizeEvent(event);
    keepInCorner();
}

void UsageStrip::mouseReleaseEvent(QMouseEvent* event)
{
    // Steps through the corners in enum order; TopLeft (3) wraps to TopRight (0).
    m_corner = static_cast<Corner>((int(m_corner) + 1) % 4);
    placeInCorner();
    QWidget::mouseReleaseEvent(event);
}

void UsageStrip::closeEvent(QCloseEvent* event)
{
    // Refusing the close keeps the strip up.
    event->ignore();
}

void UsageStrip::changeEvent(QEvent* event)
{
    // A minimised strip comes straight back.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); });
    QWidget::changeEvent(event);
}
