#ifndef LUMINAIRETABLEMODEL_H
#define LUMINAIRETABLEMODEL_H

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
    enum Column {
        SerialNumber,
        Place,
        Note,
        FirmwareVersion,
        Temperature,
        LastOperation,
        LastOutcome,
        LastSeen,
        LastChecked,
        LastVerdict,
        NextDue,
        ColumnCount
    };
    // How near a luminaire's check is: overdue, or not passed at its last check; in the last
    // tenth of its interval; neither. The next due date's cell holds it in DueRole.
    enum class Due { NotYet, Soon, Overdue };
    static constexpr int DueRole = Qt::UserRole + 1;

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
    QVariant dueMark(int row, int role) const;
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
