#ifndef LUMINAIRETABLEMODEL_H
#define LUMINAIRETABLEMODEL_H

#include "checkresult.h"
#include "enteredtext.h"
#include "luminaireregister.h"

#include <QDate>
#include <QHash>
#include <QSqlQueryModel>

#include <functional>

// The register's luminaires as a table that reads rows as they are scrolled to: searched and
// sorted by the database, never by holding every row. Place and note are edited in place and
// written at once to the register that records, which may not be the one read (the team's).
class LuminaireTableModel : public QSqlQueryModel
{
    Q_OBJECT

public:
    // The order shown. What the technician acts on comes first: which luminaire, where it hangs,
    // and where its check stands; the rest follows.
    enum Column {
        SerialNumber,
        Place,
        LastVerdict,
        NextDue,
        LastChecked,
        Note,
        FirmwareVersion,
        Temperature,
        LastOperation,
        LastOutcome,
        LastSeen,
        ColumnCount
    };
    // The columns kept in sight when the table is scrolled sideways: the luminaire itself.
    static constexpr int NamingColumns = Place + 1;
    // How near a luminaire's check is: overdue, or not passed at its last check; in the last
    // tenth of its interval; neither. Every cell of the row holds it in DueRole, and a row marked
    // Overdue says why in its tooltip and to a screen reader.
    enum class Due { NotYet, Soon, Overdue };
    static constexpr int DueRole = Qt::UserRole + 1;
    // The column's name in the register, the same whatever order the columns are shown in: what
    // a width or an order kept between runs is kept under.
    static constexpr int ColumnNameRole = Qt::UserRole + 2;

    LuminaireTableModel(LuminaireRegister *reading, LuminaireRegister *recording,
                        QObject *parent = nullptr);

    // Reads another register from now on; the one read before may go once this returns.
    void setReadingRegister(LuminaireRegister *reading);
    // Holds nothing of the register read, so that it may go; refresh() reads it again.
    void letGo();

    // Luminaires whose serial number (with or without spaces), place or note holds the text, in
    // any case; all of them when it is empty.
    void setSearch(const QString &search);
    QString search() const { return m_search; }
    // Only luminaires met in the period; all of them for all time.
    void setPeriod(const Period &period);
    Period period() const { return m_period; }
    // Only luminaires overdue, due within `days` or not passed at their last check; all of them
    // without. Today is the clock's unless set.
    void setDueWithin(std::optional<int> days);
    std::optional<int> dueWithin() const { return m_dueWithin; }
    void setToday(const QDate &today);
    QDate today() const;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Reads the register again, with the same search and order.
    void refresh();

    QByteArray serialNumber(int row) const;
    // The row among those read so far, or -1.
    int rowOf(const QByteArray &serialNumber) const;
    // Every luminaire the search finds, in the order shown, read straight through; false when
    // they could not all be read (the register's takeReadFailure() says why).
    bool forEachShown(const std::function<void(const LuminaireRegister::Luminaire &)> &visit);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A place or a note is checked as typed before anything is written; a text refused is
    // written nowhere.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // How the text typed into a column is checked; none for a column that is not typed into.
    static std::optional<EnteredText::Field> enteredField(int column);

signals:
    void fieldSaved(const QByteArray &serialNumber);
    void fieldNotSaved(const QString &problem);
    // The text typed was refused, for the reason given; the register is as it was.
    void fieldRefused(const QString &reason);
    // The register could not be read, for the reason given (a damaged file set aside says so).
    void registerUnreadable(const QString &why);

private:
    QSqlQuery shownQuery(bool forwardOnly) const;
    // Notes why the query failed, and tells it when asked; true when the register read was
    // started afresh and can be read again.
    bool readFailed(QSqlQuery &query, bool tell);
    QVariant stored(int row, Column column) const;
    struct Standing
    {
        std::optional<Verdict> verdict;
        // Not passed at its last check.
        bool failed = false;
        // Negative once the date is past; none without a date.
        std::optional<int> daysLeft;
        // In the last tenth of its interval.
        bool soon = false;
    };
    Standing standing(int row) const;
    QVariant dueMark(int row, int role) const;
    // Why the row is marked overdue: the verdict not passed, the days past its date; empty when
    // it is not.
    QString overdueReason(int row) const;
    static std::optional<LuminaireRegister::Field> fieldOf(int column);

    LuminaireRegister *m_reading;
    LuminaireRegister *m_recording;
    QString m_search;
    Period m_period;
    std::optional<int> m_dueWithin;
    QDate m_today;
    Column m_sortColumn = SerialNumber;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // Where each column is in the query's rows.
    int m_queryColumn[ColumnCount];
    int m_intervalColumn = -1;
    // What was typed since the rows were read, by stored serial number: shown at once, without
    // reading the register again and losing the place in the table.
    QHash<QString, QString> m_typed[2];
};

#endif // LUMINAIRETABLEMODEL_H
