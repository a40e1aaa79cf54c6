/*
 * Builds CSV rows in memory and hands them to a device in large pieces. text() and number() both
 * go through cell(), which separates, guards and quotes, then appends UTF-8 to m_pending; endRow()
 * closes the row and flushes once enough is held. A failed write sticks in m_ok and later output
 * is dropped, so a last flush() tells whether everything was taken.
 */
#include "csvwriter.h"

#include <QIODevice>
#include <QStringEncoder>

namespace {

// Written to the device in pieces of about this size: few writes, little held.
constexpr qsizetype ChunkBytes = 1 << 16;

bool needsQuotes(QStringView text)
{
    for (const QChar c : text) {
        if (c == CsvWriter::Separator || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

void appendUtf8(QByteArray &bytes, QStringView text)
{
    const qsizetype at = bytes.size();
    // One UTF-16 unit needs at most three bytes in UTF-8, and a surrogate pair four for its two,
    // so the encoder has room; the excess is cut afterwards.
    bytes.resize(at + 3 * text.size());
    QStringEncoder encoder(QStringEncoder::Utf8);
    char *end = encoder.appendToBuffer(bytes.data() + at, text);
    bytes.resize(end - bytes.constData());
}

} // namespace

CsvWriter::CsvWriter(QIODevice *out)
    : m_out(out)
{
    m_pending.reserve(ChunkBytes + 4096);
    m_pending.append("\xEF\xBB\xBF");
}

CsvWriter::~CsvWriter()
{
    flush();
}

bool CsvWriter::flush()
{
    if (!m_pending.isEmpty()) {
        // A short write counts as failure.
        m_ok = m_ok && m_out->write(m_pending) == m_pending.size();
        m_pending.clear();
    }
    return m_ok;
}

bool CsvWriter::startsFormula(QStringView text)
{
    // What a spreadsheet takes for the start of a formula, or of a cell it trims to one.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    return !text.isEmpty() && formulaStarts.contains(text.front());
}

// The guard goes in before quoting, so =1;2 becomes "'=1;2" with the apostrophe inside the quotes.
QString CsvWriter::field(QStringView text)
{
    QString shown = text.toString();
    if (startsFormula(text))
        shown.prepend(QLatin1Char('\''));
    if (!needsQuotes(shown))
        return shown;
    shown.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

void CsvWriter::cell(QStringView text, bool guarded)
{
    if (m_rowStarted)
        m_pending.append(char(Separator.unicode()));
    m_rowStarted = true;
    if (guarded && startsFormula(text)) {
        appendUtf8(m_pending, field(text));
        return;
    }
    if (!needsQuotes(text)) {
        appendUtf8(m_pending, text);
        return;
    }
    m_pending.append('"');
    qsizetype from = 0;
    // Each piece ends with the quote it found, and a second one follows: a"b goes out as a"" and
    // then b.
    for (qsizetype quote = text.indexOf(u'"'); quote >= 0; quote = text.indexOf(u'"', from)) {
        appendUtf8(m_pending, text.mid(from, quote + 1 - from));
        m_pending.append('"');
        from = quote + 1;
    }
    appendUtf8(m_pending, text.mid(from));
    m_pending.append('"');
}

void CsvWriter::text(QStringView cell)
{
    this->cell(cell, true);
}

void CsvWriter::number(QStringView cell)
{
    this->cell(cell, false);
}

bool CsvWriter::endRow()
{
    m_pending.append("\r\n");
    m_rowStarted = false;
    if (m_pending.size() >= ChunkBytes)
        flush();
    return m_ok;
}

bool CsvWriter::writeRow(const QStringList &fields)
{
    for (const QString &f : fields)
        text(f);
    return endRow();
}
