/*
 * Holds one framed request, including those whose checksum did not match.
 */
#ifndef REQUESTFRAME_H
#define REQUESTFRAME_H

#include <QByteArray>

struct RequestFrame
{
    QByteArray raw;
    quint8 address = 0;
    quint8 command = 0;
    QByteArray data;
    bool crcOk = false;
};

#endif // REQUESTFRAME_H
