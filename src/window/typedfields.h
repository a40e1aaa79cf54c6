#ifndef TYPEDFIELDS_H
#define TYPEDFIELDS_H

#include "luminaireregister.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class OperationRunner;
class QLineEdit;

// The main window's place and note fields. They belong to the luminaire whose serial number stood
// in the serial-number field when they were typed: what was typed is saved to that luminaire when
// the technician moves on (Enter, Tab, a click elsewhere, an operation, the next read, closing),
// before the fields show another luminaire. When the register refuses it, the text stays in its
// field, still that luminaire's, and the technician is told; Esc gives it up.
class TypedFields : public QObject
{
    Q_OBJECT

public:
    using Field = LuminaireRegister::Field;

    TypedFields(QLineEdit *place, QLineEdit *note, OperationRunner *runner, QObject *parent);

    // The fields show the luminaire this text names (none when it names none), once what was
    // typed for the one before is saved.
    void follow(const QString &serialNumberText);
    // False when the register refused something: it stays in its field.
    bool saveAll();
    bool save(Field field);
    // The field shows what the register holds again.
    void revert(Field field);
    // The luminaire the fields belong to; empty for none.
    QByteArray owner() const { return m_owner; }
    // Why the last save was refused.
    QString problem() const;

signals:
    // What the status bar says about a save.
    void told(const QString &message);
    // The register was written to, or refused it.
    void written();
    // Why the text typed was refused before anything was written; empty once nothing is.
    void refused(const QString &reason);

private:
    QLineEdit *edit(Field field) const;
    bool typed() const;

    QLineEdit *m_place;
    QLineEdit *m_note;
    OperationRunner *m_runner;
    QByteArray m_owner;
    // What the register holds for the owner: a field whose text differs has something to save.
    QString m_saved[2];
    // The text last followed, for the fields to catch up once what was typed is given up.
    QString m_following;
};

#endif // TYPEDFIELDS_H
