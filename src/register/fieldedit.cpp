/*
 * Turns a field into the name kept in the register and back, through the one pair of names.
 */
#include "fieldedit.h"

QString FieldEdit::fieldName(Field field)
{
    return field == Field::Place ? QStringLiteral("place") : QStringLiteral("note");
}

std::optional<FieldEdit::Field> FieldEdit::fieldNamed(const QString &name)
{
    for (Field field : {Field::Place, Field::Note}) {
        if (fieldName(field) == name)
            return field;
    }
    return std::nullopt;
}
