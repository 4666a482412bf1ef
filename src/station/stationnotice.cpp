/*
 * Shows a short text in a framed box near the top of the primary screen, above other windows and
 * without taking focus; each showText call sets the text, refits and places the box, and restarts
 * the twenty-second timer that hides it.
 */
#include "station/stationnotice.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

StationNotice::StationNotice(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        u"StationNotice { background: #7a4b00; border: 2px solid #ffcf5c; } QLabel { color: white; }"_s);
    m_text = new QLabel(this);
    m_text->setObjectName(u"text"_s);
    m_text->setAlignment(Qt::AlignCenter);
    QFont font = m_text->font();
    font.setPointSize(26);
    m_text->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 18, 30, 18);
    layout->addWidget(m_text);
    m_shown.setSingleShot(true);
    m_shown.setInterval(std::chrono::seconds(20));
    connect(&m_shown, &QTimer::timeout, this, &QWidget::hide);
}

void StationNotice::showText(const QString& text)
{
    m_text->setText(text);
    adjustSize();
    if (const QScreen* shownOn = QGuiApplication::primaryScreen()) {
        const QRect area = shownOn->availableGeometry();
        // Centred across and a fifth of the way down: in an area 1080 high starting at 0, the
        // box's top edge lands at 216.
        move(area.center().x() - width() / 2, area.top() + area.height() / 5);
    }
    show();
    raise();
    // Restarting means a new text shown while an older one is up stays its own full twenty
    // seconds.
    m_shown.start();
}
