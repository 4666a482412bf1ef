/*
 * Builds one full-window lock screen from six centred, word-wrapped labels stacked in a vertical
 * layout; setTexts fills them from LockTexts, while close requests and key presses are swallowed.
 */
#include "station/lockwindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The labels differ only in object name and point size; the parent widget owns each one.
QLabel* label(const QString& name, int pointSize, QWidget* parent)
{
    auto* shown = new QLabel(parent);
    shown->setObjectName(name);
    shown->setAlignment(Qt::AlignCenter);
    shown->setWordWrap(true);
    QFont font = shown->font();
    font.setPointSize(pointSize);
    shown->setFont(font);
    return shown;
}

} // namespace

LockWindow::LockWindow(QWidget* parent) : QWidget(parent)
{
    setStyleSheet(u"LockWindow { background: #1d2b36; } QLabel { color: #f2f2ee; }"_s);
    // Without this attribute a plain QWidget subclass does not paint the style sheet's background.
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::ArrowCursor);
    m_shop = label(u"shop"_s, 44, this);
    m_station = label(u"station"_s, 32, this);
    // Named, so that the large clock is not read as the time used.
    m_timeCaption = label(u"timeCaption"_s, 20, this);
    m_time = label(u"time"_s, 60, this);
    m_line = label(u"line"_s, 30, this);
    m_figures = label(u"figures"_s, 26, this);
    auto* layout = new QVBoxLayout(this);
    // Stretches of 2 above and 3 below place the texts a little above the middle.
    layout->addStretch(2);
    layout->addWidget(m_shop);
    layout->addWidget(m_station);
    layout->addSpacing(40);
    layout->addWidget(m_timeCaption);
    layout->addWidget(m_time);
    layout->addSpacing(40);
    layout->addWidget(m_line);
    layout->addSpacing(16);
    layout->addWidget(m_figures);
    layout->addStretch(3);
}

void LockWindow::setTexts(const LockTexts& texts)
{
    m_shop->setText(texts.shop);
    // The station's prefix and the time's caption appear only together with their values, so an
    // empty field leaves its label blank.
    m_station->setText(texts.station.isEmpty() ? QString() : u"เครื่อง "_s + texts.station);
    m_timeCaption->setText(texts.time.isEmpty() ? QString() : u"เวลาขณะนี้"_s);
    m_time->setText(texts.time);
    m_line->setText(texts.line);
    m_figures->setText(texts.figures);
    // Hidden when empty rather than left as a blank line.
    m_figures->setVisible(!texts.figures.isEmpty());
}

void LockWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open against any close request.
    event->ignore();
}

void LockWindow::keyPressEvent(QKeyEvent* event)
{
    // Every key ends here while locked: none of them does anything.
    event->accept();
}
