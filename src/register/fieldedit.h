#ifndef FIELDEDIT_H
#define FIELDEDIT_H

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// A place or note typed for a luminaire, with who typed it and when.
struct FieldEdit
{
    enum class Field { Place, Note };

    // Made where it was typed, so that an edit copied twice is still one edit.
    QUuid id;
    QByteArray serialNumber;
    Field field = Field::Place;
    QString value;
    QDateTime changedAt;
    QString host;
    QString user;

    // The name the register keeps the field by, in an edit and as the luminaire's column.
    static QString fieldName(Field field);
    static std::optional<Field> fieldNamed(const QString &name);
};

#endif // FIELDEDIT_H
