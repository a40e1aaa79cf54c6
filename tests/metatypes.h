#ifndef METATYPES_H
#define METATYPES_H

#include "fault.h"

#include <QMetaType>

// Faults and scripts as columns of data-driven tests; lists of them come with these.
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Script)

#endif // METATYPES_H
