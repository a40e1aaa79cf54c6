#ifndef HELDCHECK_H
#define HELDCHECK_H

#include <QString>

class SendingMarks;

// Whether the team register's server still holds what the marks say it took. A server restored
// from an older backup lacks the records sent after that backup, though their senders were told
// they were delivered: the marks go back to the newest record the server holds, and the rest is
// sent again (the server keeps each record once by its id, so nothing is stored twice).
class HeldCheck
{
public:
    // On a connection opened by RegisterServer. False when the server or the register could not
    // be asked, with `problem` saying why; `lost` tells whether the marks went back.
    static bool run(SendingMarks &marks, const QString &connection, const QString &server,
                    const QString &registerId, bool &lost, QString &problem);
};

#endif // HELDCHECK_H
