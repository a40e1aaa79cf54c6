#include "table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void Table::add(const QString &measure, const QString &measured, const QString &reference,
                double ratio, const QString &target, Verdict verdict)
{
    static const char *verdicts[] = {"yes", "**no**", "—"};
    const QString ratioText =
        std::isnan(ratio) ? QStringLiteral("—") : QString::number(ratio, 'f', 2) + u'×';
    m_rows.append(
        {{measure, measured, reference, ratioText, target, QString::fromUtf8(verdicts[verdict])},
         verdict});
}

void Table::print() const
{
    const QStringList header = {QStringLiteral("measure"),   QStringLiteral("measured"),
                                QStringLiteral("reference"), QStringLiteral("ratio"),
                                QStringLiteral("target"),    QStringLiteral("holds")};
    QList<qsizetype> widths;
    for (const QString &cell : header)
        widths.append(cell.size());
    for (const Row &row : m_rows) {
        for (qsizetype i = 0; i < row.cells.size(); ++i)
            widths[i] = std::max(widths[i], row.cells.at(i).size());
    }
    auto line = [&widths](const QStringList &cells) {
        QString text = QStringLiteral("|");
        for (qsizetype i = 0; i < cells.size(); ++i)
            text += u' ' + cells.at(i).leftJustified(widths.at(i)) + QStringLiteral(" |");
        std::printf("%s\n", qPrintable(text));
    };
    line(header);
    QStringList rule;
    for (qsizetype width : std::as_const(widths))
        rule.append(QString(width, u'-'));
    line(rule);
    for (const Row &row : m_rows)
        line(row.cells);
    std::printf("\n");
    for (const QString &text : m_notes)
        std::printf("- %s\n", qPrintable(text));
    std::fflush(stdout);
}

void Table::error(const QString &text)
{
    ++m_errors;
    m_notes.append(QStringLiteral("**error**: ") + text);
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
}

QString Table::value(double number, const char *unit)
{
    const int decimals = number >= 100 ? 0 : number >= 10 ? 1 : 2;
    return QString::number(number, 'f', decimals) + u' ' + QString::fromUtf8(unit);
}
