#ifndef DUELIST_H
#define DUELIST_H

#include <QDate>

class LuminaireRegister;

// talvera-cli --due: the luminaires whose check is overdue or due within some days, or which did
// not pass their last check, one a line (place, serial number, last verdict, due date) or as
// JSON objects, the ones never passed first, then by their due date.
class DueList
{
public:
    // False when the register cannot be read or the output cannot be written.
    static bool print(LuminaireRegister &luminaireRegister, const QDate &today, int days,
                      bool json);
};

#endif // DUELIST_H
