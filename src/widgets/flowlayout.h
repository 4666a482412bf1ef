#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in cells of one size (the largest item's size hint), left to right, and
// starts a new line where the next cell would pass the right edge: as many lines as the width
// needs, so its height follows its width.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    QSize cellSize() const;
    int columnsFor(int width) const;
    int place(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};
