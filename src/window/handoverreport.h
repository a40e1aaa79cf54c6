#ifndef HANDOVERREPORT_H
#define HANDOVERREPORT_H

#include "luminairerecord.h"
#include "period.h"
#include "resultwords.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The document a technician hands a customer to sign: the site, the period and the date; one row
// per luminaire (place, serial number, firmware, light mode, last temperature, what its last
// operation came to and when, where its last check leaves it on the report's day, the note), never
// split across pages, the column titles whole on every page; how many luminaires stand where and
// the lines for both signatures. It names no file, computer or account
// unless asked to. Made from values only, so it can be written on a thread of its own.
class HandoverReport
{
public:
    struct Row
    {
        LuminaireRecord luminaire;
        // What the luminaire's last answered operation came to; none when it never answered.
        std::optional<ResultWords> result;
    };

    struct Heading
    {
        QString site;
        Period period;
        QDate date = QDate::currentDate();
        // Where and from which register it was made, when asked for; empty otherwise.
        QString madeBy;
    };

    HandoverReport(const QList<Row> &rows, const Heading &heading);

    // A4 landscape PDF, written whole or not at all.
    bool writePdf(const QString &path);
    QString errorString() const { return m_error; }
    int pageCount() const { return m_pages; }

private:
    QList<Row> m_rows;
    Heading m_heading;
    QString m_error;
    int m_pages = 0;
};

#endif // HANDOVERREPORT_H
