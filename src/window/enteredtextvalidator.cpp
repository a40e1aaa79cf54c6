#include "enteredtextvalidator.h"

EnteredTextValidator::EnteredTextValidator(EnteredText::Field field, QObject *parent)
    : QValidator(parent)
    , m_field(field)
{}

// Never Invalid: that would drop a keystroke or a paste without a word.
QValidator::State EnteredTextValidator::validate(QString &input, int &) const
{
    return EnteredText::check(input, m_field).isEmpty() ? Acceptable : Intermediate;
}

void EnteredTextValidator::fixup(QString &input) const
{
    const QString reason = EnteredText::check(input, m_field);
    if (!reason.isEmpty())
        emit refused(reason);
}
