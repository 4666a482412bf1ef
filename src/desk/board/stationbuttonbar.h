#pragma once

#include <QWidget>

class FlowLayout;
class QIcon;
class QToolButton;

// The bar of station buttons, as many to a line as its width holds. Each button is keyed by its station key
// (its objectName) and shows image 1 for a free station and image 2 for an occupied one.
class StationButtonBar : public QWidget
{
    Q_OBJECT
public:
    enum Image { Free = 1, Occupied = 2 };
    // A mark in the corner of an enrolled station's button (widgets/linkmarks.h): whether the
    // station is linked, and a free one that does not hold its lock.
    enum LinkMark { NoMark = 0, Linked = 1, Unlinked = 2, Unlocked = 3 };

    explicit StationButtonBar(QWidget* parent = nullptr);

    void clear();
    QToolButton* addButton(const QString& key, const QString& caption);
    QToolButton* button(const QString& key) const;
    QList<QToolButton*> buttons() const { return m_buttons; }

    static int image(const QToolButton* button);
    static void setImage(QToolButton* button, int image);
    // The button's tooltip in lines kept by their writers: the rental (its customer, its charge so
    // far) above the station's link.
    enum TipLine { RentalLine, LinkLine };
    static void setTipLine(QToolButton* button, TipLine line, const QString& text);
    static LinkMark linkMark(const QToolButton* button);
    static void setLinkMark(QToolButton* button, LinkMark mark);
    // The mark alone, for the board's rows.
    static QIcon markIcon(LinkMark mark);

signals:
    void buttonClicked(QToolButton* button);

private:
    FlowLayout* m_flow;
    QList<QToolButton*> m_buttons;
};
