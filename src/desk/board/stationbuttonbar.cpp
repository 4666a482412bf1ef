#include "desk/board/stationbuttonbar.h"

#include "widgets/flowlayout.h"

#include <QIcon>
#include <QToolButton>

namespace {
const char* ImageProperty = "stationImage";

QIcon iconFor(int image)
{
    static const QIcon free(QStringLiteral(":/icons/station-free.svg"));
    static const QIcon occupied(QStringLiteral(":/icons/station-occupied.svg"));
    return image == StationButtonBar::Occupied ? occupied : free;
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
    qDeleteAll(m_buttons);
    m_buttons.clear();
}

QToolButton* StationButtonBar::addButton(const QString& key, const QString& caption)
{
    auto* button = new QToolButton(this);
    button->setObjectName(key);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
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
    return button ? button->property(ImageProperty).toInt() : 0;
}

void StationButtonBar::setImage(QToolButton* button, int image)
{
    button->setProperty(ImageProperty, image);
    button->setIcon(iconFor(image));
}
