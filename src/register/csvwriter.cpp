#include "csvwriter.h"

#include <QIODevice>

CsvWriter::CsvWriter(QIODevice *out)
    : m_out(out)
{
    m_ok = m_out->write("\xEF\xBB\xBF") == 3;
}

bool CsvWriter::writeRow(const QStringList &fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString &f : fields)
        quoted.append(field(f));
    const QByteArray line = (quoted.join(Separator) + QStringLiteral("\r\n")).toUtf8();
    m_ok = m_ok && m_out->write(line) == line.size();
    return m_ok;
}

QString CsvWriter::field(const QString &text)
{
    const bool quote = text.contains(Separator) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quote)
        return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString CsvWriter::text(const QString &typed)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!typed.isEmpty() && formulaStarts.contains(typed.front()))
        return QLatin1Char('\'') + typed;
    return typed;
}
