#ifndef ENTEREDTEXTVALIDATOR_H
#define ENTEREDTEXTVALIDATOR_H

#include "enteredtext.h"

#include <QValidator>

// Holds a text being typed until the check takes it: Enter on a text it refuses leaves the text
// as typed, where it can be corrected, and says why. It never changes what was typed.
class EnteredTextValidator : public QValidator
{
    Q_OBJECT

public:
    EnteredTextValidator(EnteredText::Field field, QObject *parent = nullptr);

    State validate(QString &input, int &position) const override;
    // Asked when the text is to be taken as it stands: it is not, and the reason is told.
    void fixup(QString &input) const override;

signals:
    void refused(const QString &reason) const;

private:
    EnteredText::Field m_field;
};

#endif // ENTEREDTEXTVALIDATOR_H
