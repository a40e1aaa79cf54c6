#ifndef ENVIRONMENTNUMBER_H
#define ENVIRONMENTNUMBER_H

#include <QString>

// A length or seed of a long run chosen by hand; the suite's own when unset or not a number.
inline quint32 environmentNumber(const char *name, quint32 fallback)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

#endif // ENVIRONMENTNUMBER_H
