#ifndef CSVWRITER_H
#define CSVWRITER_H

#include <QString>
#include <QStringList>

class QIODevice;

// Rows for a spreadsheet set to Russian, which splits on ';' and reads UTF-8 only after a
// byte-order mark; fields are quoted as RFC 4180 says, lines end in CR LF.
class CsvWriter
{
public:
    static constexpr QChar Separator = QLatin1Char(';');

    explicit CsvWriter(QIODevice *out);

    bool writeRow(const QStringList &fields);
    bool ok() const { return m_ok; }

    static QString field(const QString &text);
    // Text typed by a person, which a spreadsheet must show and never run as a formula.
    static QString text(const QString &typed);

private:
    QIODevice *m_out;
    bool m_ok = true;
};

#endif // CSVWRITER_H
