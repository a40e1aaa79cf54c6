#ifndef CSVWRITER_H
#define CSVWRITER_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

class QIODevice;

// Rows for a spreadsheet set to Russian, which splits on ';' and reads UTF-8 only after a
// byte-order mark; fields are quoted as RFC 4180 says, lines end in CR LF. Every cell is text that
// a spreadsheet must show and never run as a formula, whoever wrote it (a technician, a luminaire,
// the computer's name, a register file), unless it is a number the tool wrote itself.
class CsvWriter
{
public:
    static constexpr QChar Separator = QLatin1Char(';');

    explicit CsvWriter(QIODevice *out);
    // Writes what is still held.
    ~CsvWriter();
    CsvWriter(const CsvWriter &) = delete;
    CsvWriter &operator=(const CsvWriter &) = delete;

    // A row of text cells.
    bool writeRow(const QStringList &fields);
    // Cells of the row under way, one at a time, then its end.
    void text(QStringView cell);
    // A number as the tool writes it ("-3,5"), whose sign a spreadsheet must read as a sign.
    void number(QStringView cell);
    bool endRow();
    // Everything written so far is on the device.
    bool flush();
    bool ok() const { return m_ok; }

    // The cell as the file holds it: quoted where it must be, a formula's first character
    // guarded.
    static QString field(QStringView text);
    static bool startsFormula(QStringView text);

private:
    void cell(QStringView text, bool guarded);

    QIODevice *m_out;
    QByteArray m_pending;
    bool m_rowStarted = false;
    bool m_ok = true;
};

#endif // CSVWRITER_H
