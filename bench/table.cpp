/*
 * Gathers the results of the benches as ready-made text cells and writes them out as aligned
 * Markdown. Rows and notes only pile up in lists until print() sends them to stdout, while an
 * error also goes to stderr at once. Missed limits and errors are counted apart.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>

// Takes two passes, widths first and then the lines. A row must not have more cells than the
// header, since widths holds one entry for each header cell.
static void printMarkdown(const QStringList &header, const QList<QStringList> &rows)
{
    QList<qsizetype> widths;
    for (const QString &cell : header)
        widths.append(cell.size());
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row.at(i).size());
    }
    auto line = [&widths](const QStringList &cells) {
        QString text = QStringLiteral("|");
        for (qsizetype i = 0; i < cells.size(); ++i)
            text += u' ' + cells.at(i).leftJustified(widths.at(i)) + QStringLiteral(" |");
        std::printf("%s\n", qPrintable(text));
    };
    line(header);
    QStringList rule;
    // A width of 4 gives four dashes, which line() then pads no further.
    for (qsizetype width : std::as_const(widths))
        rule.append(QString(width, u'-'));
    line(rule);
    for (const QStringList &row : rows)
        line(row);
    std::printf("\n");
}

void Table::goal(const QString &measure, const QString &measured, const QString &against,
                 const QString &comparison, const QString &limit, bool holds)
{
    m_failed += holds ? 0 : 1;
    // The cells must stay in the order of the header that print() gives.
    m_goals.append({measure, measured, against, comparison, limit,
                    holds ? QStringLiteral("yes") : QStringLiteral("**no**")});
}

void Table::info(const QString &measure, const QString &measured, const QString &reference,
                 const QString &comparison)
{
    m_infos.append({measure, measured, reference, comparison});
}

void Table::print() const
{
    if (!m_goals.isEmpty())
        printMarkdown({QStringLiteral("goal"), QStringLiteral("measured"),
                       QStringLiteral("against"), QStringLiteral("comparison"),
                       QStringLiteral("limit"), QStringLiteral("holds")},
                      m_goals);
    if (!m_infos.isEmpty())
        printMarkdown({QStringLiteral("for reference, no limit"), QStringLiteral("measured"),
                       QStringLiteral("reference"), QStringLiteral("comparison")},
                      m_infos);
    for (const QString &text : m_notes)
        std::printf("- %s\n", qPrintable(text));
    std::fflush(stdout);
}

void Table::error(const QString &text)
{
    // Leaves m_failed alone, so holds() does not change.
    ++m_errors;
    m_notes.append(QStringLiteral("**error**: ") + text);
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
}

QString Table::value(double number, const char *unit)
{
    // Keeps about three digits: 123.4 becomes 123, 12.34 becomes 12.3 and 1.234 becomes 1.23.
    const int decimals = number >= 100 ? 0 : number >= 10 ? 1 : 2;
    return QString::number(number, 'f', decimals) + u' ' + QString::fromUtf8(unit);
}

QString Table::ratio(double number)
{
    return QString::number(number, 'f', 2) + u'×';
}

QString Table::difference(double number, const char *unit)
{
    // The sign is put on by hand and value() gets the magnitude, because its thresholds would give
    // any negative number two decimals. Zero gets a plus.
    return (number < 0 ? QStringLiteral("−") : QStringLiteral("+")) + value(qAbs(number), unit);
}
