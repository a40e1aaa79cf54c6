#ifndef RESULTWORDS_H
#define RESULTWORDS_H

#include "operationrecord.h"

#include <QString>

// What an operation came to, as a customer reads it on a handover: "нет ответа", "адаптер
// отключён", never a bare "ошибка". Told from the operation's own log lines, whose reasons are the
// tool's texts for what an exchange came to.
class ResultWords
{
public:
    // Fine and Remark: the luminaire did what was asked. Fault: it did not, by its own doing or
    // the line's. Unfinished: the tool could not finish (the adapter went), which says nothing of
    // the luminaire.
    enum Kind { Fine, Remark, Fault, Unfinished };

    explicit ResultWords(const OperationRecord &operation);

    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }

private:
    Kind m_kind = Fine;
    QString m_text;
};

#endif // RESULTWORDS_H
