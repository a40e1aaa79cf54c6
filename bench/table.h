#ifndef TABLE_H
#define TABLE_H

#include <QList>
#include <QString>
#include <QStringList>

// The one table the bench prints, in Markdown so that it can go into README as it is.
class Table
{
public:
    enum Verdict { Holds, Fails, NoTarget };

    void add(const QString &measure, const QString &measured, const QString &reference,
             double ratio, const QString &target, Verdict verdict);
    void note(const QString &text) { m_notes.append(text); }
    // Something went wrong with the measurement itself, not with a target.
    void error(const QString &text);
    bool hasErrors() const { return m_errors > 0; }
    void print() const;

    static QString value(double number, const char *unit);
    static Verdict verdict(bool holds) { return holds ? Holds : Fails; }

private:
    struct Row
    {
        QStringList cells;
        Verdict verdict;
    };
    QList<Row> m_rows;
    QStringList m_notes;
    int m_errors = 0;
};

#endif // TABLE_H
