#ifndef WORKPLACE_H
#define WORKPLACE_H

#include <QString>

// The computer and the user account a record is made on, as the register keeps them beside it.
class Workplace
{
public:
    static QString host();
    static QString user();
};

#endif // WORKPLACE_H
