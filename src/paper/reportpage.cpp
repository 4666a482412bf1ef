/*
 * Looks up items on a laid-out page by name, row or band, each by a linear scan in the order the
 * items were added.
 */
#include "paper/reportpage.h"

const ReportItem* ReportPage::find(const QString& name, int row) const
{
    for (const ReportItem& item : items) {
        if (item.name == name && (row < 0 || item.row == row))
            return &item;
    }
    return nullptr;
}

QStringList ReportPage::texts(const QString& name) const
{
    QStringList result;
    for (const ReportItem& item : items) {
        if (item.name == name)
            result << item.text;
    }
    return result;
}

// The pointers point into items, so they hold only while that list is unchanged.
QList<const ReportItem*> ReportPage::bandItems(ReportBand band) const
{
    QList<const ReportItem*> result;
    for (const ReportItem& item : items) {
        if (item.band == band)
            result << &item;
    }
    return result;
}
