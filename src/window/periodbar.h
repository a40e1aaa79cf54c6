#ifndef PERIODBAR_H
#define PERIODBAR_H

#include "period.h"

#include <QWidget>

class QComboBox;
class QDateEdit;

// The days the register window shows: a quick choice (all time, today, this week, this month) or
// two dates of the technician's own, both included.
class PeriodBar : public QWidget
{
    Q_OBJECT

public:
    enum Choice { AllTime, Today, ThisWeek, ThisMonth, OwnDates };

    explicit PeriodBar(QWidget *parent = nullptr);

    Period period() const;
    void choose(Choice choice);
    void setDates(const QDate &from, const QDate &to);

signals:
    void periodChanged(const Period &period);

private:
    void showChoice();

    QComboBox *m_choice;
    QDateEdit *m_from;
    QDateEdit *m_to;
    Period m_period;
};

#endif // PERIODBAR_H
