#ifndef HANDOVERREPORT_H
#define HANDOVERREPORT_H

#include "luminaireregister.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The printable record a technician hands over with the luminaires: where each hangs, its serial
// number, firmware, last temperature and last result, dated and with numbered pages.
class HandoverReport
{
public:
    // source: the register the luminaires were read from, as LuminaireRegister::source() names it;
    // said under the heading.
    explicit HandoverReport(const QList<LuminaireRegister::Luminaire> &luminaires,
                            const QString &source = {},
                            const QDateTime &made = QDateTime::currentDateTime());

    QString title() const;
    QString html() const;
    // A4 PDF, written whole or not at all.
    bool writePdf(const QString &path);
    QString errorString() const { return m_error; }

    static QString pageNumber(int page, int pages);

private:
    QList<LuminaireRegister::Luminaire> m_luminaires;
    QString m_source;
    QDateTime m_made;
    QString m_error;
};

#endif // HANDOVERREPORT_H
