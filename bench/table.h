#ifndef TABLE_H
#define TABLE_H

#include <QList>
#include <QString>
#include <QStringList>

// What the bench prints, in Markdown so that it can go into docs/benchmarks.md as it is: one table
// of the figures held to a limit, one of the figures kept for reference, then notes.
class Table
{
public:
    // against: what the figure is measured against; comparison: how it compares with that.
    void goal(const QString &measure, const QString &measured, const QString &against,
              const QString &comparison, const QString &limit, bool holds);
    void info(const QString &measure, const QString &measured, const QString &reference,
              const QString &comparison);
    void note(const QString &text) { m_notes.append(text); }
    // Something went wrong with the measurement itself, not with a limit.
    void error(const QString &text);
    bool hasErrors() const { return m_errors > 0; }
    bool holds() const { return m_failed == 0; }
    void print() const;

    static QString value(double number, const char *unit);
    static QString ratio(double number);
    static QString difference(double number, const char *unit);

private:
    QList<QStringList> m_goals;
    QList<QStringList> m_infos;
    QStringList m_notes;
    int m_errors = 0;
    int m_failed = 0;
};

#endif // TABLE_H
