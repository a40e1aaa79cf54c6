/*
 * Lets the user pick a period by a quick choice or by two dates, and keeps the result in m_period.
 * choose() and setDates() both store the new period, bring the combo box in line, call
 * showChoice() to update the dates and then emit periodChanged(). The widgets' own signals are
 * blocked while code changes them, so one change is announced once.
 */
#include "periodbar.h"
#include "texts.h"
#include "timeformat.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

PeriodBar::PeriodBar(QWidget *parent)
    : QWidget(parent)
    , m_choice(new QComboBox(this))
    , m_from(new QDateEdit(this))
    , m_to(new QDateEdit(this))
{
    m_choice->setObjectName(QStringLiteral("comboBox_period"));
    m_from->setObjectName(QStringLiteral("dateEdit_from"));
    m_to->setObjectName(QStringLiteral("dateEdit_to"));
    // The items stand in the order of Choice, because the index picked is cast to it: index 2 is
    // ThisWeek.
    m_choice->addItems({Texts::Periods::allTime(), Texts::Periods::today(),
                        Texts::Periods::thisWeek(), Texts::Periods::thisMonth(),
                        Texts::Periods::ownDates()});
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(TimeFormat::dateEditFormat());
        edit->setDate(QDate::currentDate());
    }
    auto *label = new QLabel(Texts::Periods::label(), this);
    label->setBuddy(m_choice);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_choice);
    layout->addWidget(new QLabel(Texts::Periods::fromLabel(), this));
    layout->addWidget(m_from);
    layout->addWidget(new QLabel(Texts::Periods::toLabel(), this));
    layout->addWidget(m_to);
    layout->addStretch();

    // activated comes only from the user's pick, not from setCurrentIndex().
    connect(m_choice, &QComboBox::activated, this, [this](int index) { choose(Choice(index)); });
    // A date changed by hand makes the period the technician's own.
    for (QDateEdit *edit : {m_from, m_to})
        connect(edit, &QDateEdit::dateChanged, this,
                [this] { setDates(m_from->date(), m_to->date()); });
    showChoice();
}

Period PeriodBar::period() const
{
    return m_period;
}

void PeriodBar::choose(Choice choice)
{
    switch (choice) {
    case AllTime:
        m_period = Period();
        break;
    case Today:
        m_period = Period::today();
        break;
    case ThisWeek:
        m_period = Period::thisWeek();
        break;
    case ThisMonth:
        m_period = Period::thisMonth();
        break;
    case OwnDates:
        m_period = Period(m_from->date(), m_to->date());
        break;
    }
    const QSignalBlocker quietChoice(m_choice);
    m_choice->setCurrentIndex(choice);
    showChoice();
    emit periodChanged(m_period);
}

void PeriodBar::setDates(const QDate &from, const QDate &to)
{
    // A first date moved past the last pulls the last along: from the 10th to the 5th becomes the
    // 10th to the 10th.
    const Period chosen(from, std::max(from, to));
    // The same dates under a quick choice still go on, to switch the box to OwnDates.
    if (chosen == m_period && m_choice->currentIndex() == OwnDates)
        return;
    m_period = chosen;
    const QSignalBlocker quietChoice(m_choice);
    m_choice->setCurrentIndex(OwnDates);
    showChoice();
    emit periodChanged(m_period);
}

// The dates always show the period, and are there to be changed unless it is all time.
void PeriodBar::showChoice()
{
    // Unblocked, setDate() would come back through setDates() and turn a quick choice such as
    // ThisWeek into OwnDates.
    const QSignalBlocker quietFrom(m_from);
    const QSignalBlocker quietTo(m_to);
    if (m_period.from().isValid())
        m_from->setDate(m_period.from());
    if (m_period.to().isValid())
        m_to->setDate(m_period.to());
    // The first date is no later than the last: a period runs forwards.
    m_to->setMinimumDate(m_from->date());
    const bool dated = !m_period.isAll();
    m_from->setEnabled(dated);
    m_to->setEnabled(dated);
}
