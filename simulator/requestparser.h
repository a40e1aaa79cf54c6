#ifndef REQUESTPARSER_H
#define REQUESTPARSER_H

#include "requestframe.h"

#include <QByteArrayView>
#include <QList>

// Frames requests the way the luminaire does: by the length byte, never by silence on the line.
class RequestParser
{
public:
    QList<RequestFrame> feed(QByteArrayView bytes);

    QByteArray pending() const { return m_buffer; }

private:
    QByteArray m_buffer;
};

#endif // REQUESTPARSER_H
