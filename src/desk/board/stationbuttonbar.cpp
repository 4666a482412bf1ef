/*
 * Lays out station buttons in a wrapping flow, each button named by its station key. The image
 * state and link mark live as dynamic properties on the button. Whenever either changes, the icon
 * is rebuilt from both, and the tooltip is joined from two stored lines. Each click is passed on
 * as buttonClicked with its button. Lookup by key is a linear scan, and clear() deletes every
 * button.
 */
#include "desk/board/stationbuttonbar.h"

#include "widgets/flowlayout.h"
#include "widgets/linkmarks.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {
const char* ImageProperty = "stationImage";
const char* MarkProperty = "linkMark";
constexpr int IconSide = 32;

// Only the Occupied image value picks the occupied icon; every other value draws the free one. A
// mark is painted over the bottom-right 40 percent: with a side of 32, a 12.8 square at (19.2,
// 19.2).
QIcon iconFor(int image, StationButtonBar::LinkMark mark)
{
    static const QIcon free(QStringLiteral(":/icons/station-free.svg"));
    static const QIcon occupied(QStringLiteral(":/icons/station-occupied.svg"));
    const QIcon& base = image == StationButtonBar::Occupied ? occupied : free;
    if (mark == StationButtonBar::NoMark)
        return base;
    QPixmap picture = base.pixmap(IconSide, IconSide);
    QPainter painter(&picture);
    LinkMarks::paint(painter, QRectF(IconSide * 0.6, IconSide * 0.6, IconSide * 0.4, IconSide * 0.4),
                     LinkMarks::Mark(mark));
    painter.end();
    return QIcon(picture);
}
} // namespace

StationButtonBar::StationButtonBar(QWidget* parent) : QWidget(parent), m_flow(new FlowLayout(this))
{
    m_flow->setSpacing(2);
    m_flow->setContentsMargins(2, 2, 2, 2);
    // As wide as it is given, as high as its lines need there.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StationButtonBar::clear()
{
    // Any pointers to these buttons that are held elsewhere dangle after this.
    qDeleteAll(m_buttons);
    m_buttons.clear();
}

QToolButton* StationButtonBar::addButton(const QString& key, const QString& caption)
{
    auto* button = new QToolButton(this);
    button->setObjectName(key);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(IconSide, IconSide));
    button->setAutoRaise(true);
    // No focus, so a click leaves the keyboard focus where the operator had it.
    button->setFocusPolicy(Qt::NoFocus);
    // At this point the mark property is unset, so linkMark reads it as the value 0.
    setImage(button, Free);
    m_flow->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, button] { emit buttonClicked(button); });
    m_buttons.append(button);
    return button;
}

QToolButton* StationButtonBar::button(const QString& key) const
{
    for (QToolButton* button : m_buttons) {
        if (button->objectName() == key)
            return button;
    }
    return nullptr;
}

int StationButtonBar::image(const QToolButton* button)
{
    // A null button reads as image 0.
    return button ? button->property(ImageProperty).toInt() : 0;
}

void StationButtonBar::setImage(QToolButton* button, int image)
{
    button->setProperty(ImageProperty, image);
    button->setIcon(iconFor(image, linkMark(button)));
}

void StationButtonBar::setTipLine(QToolButton* button, TipLine line, const QString& text)
{
    // The tooltip always lists the rental line before the link line and leaves out empty ones. A
    // rental tip "A" and an empty link tip give just "A".
    static const char* const names[] = {"rentalTip", "linkTip"};
    button->setProperty(names[line], text);
    QStringList lines;
    for (const char* name : names) {
        const QString part = button->property(name).toString();
        if (!part.isEmpty())
            lines << part;
    }
    button->setToolTip(lines.join(QLatin1Char('\n')));
}

StationButtonBar::LinkMark StationButtonBar::linkMark(const QToolButton* button)
{
    return button ? LinkMark(button->property(MarkProperty).toInt()) : NoMark;
}

void StationButtonBar::setLinkMark(QToolButton* button, LinkMark mark)
{
    // An unchanged mark skips rebuilding the icon.
    if (linkMark(button) == mark)
        return;
    button->setProperty(MarkProperty, int(mark));
    button->setIcon(iconFor(image(button), mark));
}

QIcon StationButtonBar::markIcon(LinkMark mark)
{
    return LinkMarks::icon(LinkMarks::Mark(mark));
}
