#pragma once

#include <QDateEdit>

// A date picker that shows and takes the year of the Buddhist era (dd/mm/yyyy with the year plus
// 543), calendar popup included, while its date() stays the ordinary one that is stored.
class ThaiDateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit ThaiDateEdit(QWidget* parent = nullptr);
    explicit ThaiDateEdit(QDate date, QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QString textFromDateTime(const QDateTime& dateTime) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
};
