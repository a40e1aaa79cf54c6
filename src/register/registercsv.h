#ifndef REGISTERCSV_H
#define REGISTERCSV_H

#include <QByteArray>
#include <QList>
#include <QString>

#include "period.h"

class QIODevice;
class RegisterReader;

// The register's exports, as a spreadsheet set to Russian opens them by double-click: UTF-8 with a
// byte-order mark, ';' between fields, and values written as the window shows them.
class RegisterCsv
{
public:
    explicit RegisterCsv(RegisterReader &reader);

    // The luminaires the search finds (all of them when it is empty) met in the period, by serial
    // number.
    bool exportLuminaires(QIODevice *out, const QString &search = {}, const Period &period = {});
    // Every operation of each luminaire in the period, newest first, with its log lines.
    bool exportHistory(QIODevice *out, const QList<QByteArray> &serialNumbers,
                       const Period &period = {});

private:
    RegisterReader &m_reader;
};

#endif // REGISTERCSV_H
