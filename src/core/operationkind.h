#ifndef OPERATIONKIND_H
#define OPERATIONKIND_H

#include <QString>
#include <QStringList>

#include <optional>

// What the technician asked for: one button of the window, one command of the shell tool. The
// names are the shell tool's commands and what the register stores.
// A check runs a plan of several of the others, and judges the luminaire by what they found.
enum class OperationKind { SerialNumber, Off, Standby, Alarm, Temperature, Version, Check };

QString operationKindName(OperationKind kind);
std::optional<OperationKind> operationKindNamed(const QString &name);
QStringList operationKindNames();
// The light mode the operation switches to; none for those that do not switch it.
std::optional<uchar> lightModeOf(OperationKind kind);
// Whether the operation names the luminaire by its serial number and works at the work address.
bool isAddressed(OperationKind kind);

#endif // OPERATIONKIND_H
