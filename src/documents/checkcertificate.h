#ifndef CHECKCERTIFICATE_H
#define CHECKCERTIFICATE_H

#include "checkrecord.h"

#include <QList>
#include <QString>

class QIODevice;

// The document a customer files for each checked luminaire, one page each: what was checked, by
// whom and when, against which plan, each step's value, limits and result, the verdict in large
// type and when the luminaire is due again, with lines for the signatures. Made from the check's
// record alone, so that it is made again, the same, from the register at any later time.
class CheckCertificate
{
public:
    explicit CheckCertificate(const QList<CheckRecord> &checks);

    static QString html(const CheckRecord &check);
    bool write(QIODevice *out);
    // Written whole or not at all, replacing the file.
    bool writePdf(const QString &path);
    // A new file in the folder (made if missing), named by serial number and the check's date
    // with a number added when that name is taken: a file already there is never replaced. The
    // path written, or empty.
    QString writeNew(const QString &folder);
    QString errorString() const { return m_error; }

private:
    QList<CheckRecord> m_checks;
    QString m_error;
};

#endif // CHECKCERTIFICATE_H
