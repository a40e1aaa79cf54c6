/*
 * Ties two line edits to one owner, a serial number, and writes what was typed to that owner
 * before another takes its place. m_saved is the base for comparison: a field that differs from it
 * is unsaved. follow() changes owner, base and texts together, save() moves the base only after
 * the register has taken the text, and revert() puts the base back and then follows again.
 */
#include "typedfields.h"
#include "enteredtext.h"
#include "operationrunner.h"
#include "serialnumber.h"
#include "texts.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

TypedFields::TypedFields(QLineEdit *place, QLineEdit *note, OperationRunner *runner,
                         QObject *parent)
    : QObject(parent)
    , m_place(place)
    , m_note(note)
    , m_runner(runner)
{
    for (const Field field : {Field::Place, Field::Note}) {
        // Enter, Tab or a click elsewhere: what was typed is kept at once.
        connect(edit(field), &QLineEdit::editingFinished, this, [this, field] { save(field); });
        auto *giveUp = new QShortcut(QKeySequence(Qt::Key_Escape), edit(field));
        // Esc works only while this very field has the focus, so it gives up one text and not
        // both.
        giveUp->setContext(Qt::WidgetShortcut);
        connect(giveUp, &QShortcut::activated, this, [this, field] { revert(field); });
    }
}

QLineEdit *TypedFields::edit(Field field) const
{
    return field == Field::Place ? m_place : m_note;
}

bool TypedFields::typed() const
{
    // Without an owner nothing counts as typed, whatever the fields hold.
    return !m_owner.isEmpty() && (m_place->text() != m_saved[int(Field::Place)] ||
                                  m_note->text() != m_saved[int(Field::Note)]);
}

void TypedFields::follow(const QString &serialNumberText)
{
    // Kept before the early return below, so that revert() can go on to the luminaire that was
    // held up.
    m_following = serialNumberText;
    QByteArray serialNumber;
    const bool named =
        m_runner->isRecording() && SerialNumber::fromText(serialNumberText, serialNumber);
    // An empty owner stands both for a text that is no serial number and for a register not being
    // recorded. When the owner is unchanged, the test below stops short of saveAll(), so
    // half-typed text is not written.
    const QByteArray owner = named ? serialNumber : QByteArray();
    // Still typing for this luminaire, or what was typed for the last one is not saved: the
    // fields keep it.
    if (typed() && (owner == m_owner || !saveAll()))
        return;
    m_owner = owner;
    // A luminaire the register does not know gets empty texts but enabled fields, so the first
    // place typed counts as a change.
    const auto known = named ? m_runner->knownLuminaire(serialNumber) : std::nullopt;
    m_saved[int(Field::Place)] = known ? known->place : QString();
    m_saved[int(Field::Note)] = known ? known->note : QString();
    for (const Field field : {Field::Place, Field::Note}) {
        edit(field)->setText(m_saved[int(field)]);
        edit(field)->setEnabled(named);
    }
    emit refused({});
}

bool TypedFields::save(Field field)
{
    const QString text = edit(field)->text();
    // Leaving a field unchanged also ends up here; it counts as saved, with no write and no
    // signal.
    if (m_owner.isEmpty() || text == m_saved[int(field)])
        return true;
    // A text refused stays in the field as typed, with the reason beside it.
    const QString reason = EnteredText::check(
        text, field == Field::Place ? EnteredText::Field::Place : EnteredText::Field::Note);
    // Sent with an empty reason too, which clears an earlier refusal.
    emit refused(reason);
    if (!reason.isEmpty())
        return false;
    const QString shown = SerialNumber::shown(m_owner);
    const bool saved = m_runner->saveField(m_owner, field, text);
    if (saved)
        m_saved[int(field)] = text;
    // Told after a failed write as well. m_saved then keeps the old text, so the field still
    // counts as typed and the next save tries again.
    emit written();
    if (saved)
        emit told(field == Field::Place ? Texts::Window::placeSaved(shown)
                                        : Texts::Window::noteSaved(shown));
    else
        emit told(field == Field::Place ? Texts::Window::placeNotSaved(shown, problem())
                                        : Texts::Window::noteNotSaved(shown, problem()));
    return saved;
}

bool TypedFields::saveAll()
{
    // Both are tried: a refused place does not cost the note.
    const bool place = save(Field::Place);
    const bool note = save(Field::Note);
    return place && note;
}

void TypedFields::revert(Field field)
{
    edit(field)->setText(m_saved[int(field)]);
    // With A's place refused, follow() for B was held up; once Esc restores A's place, this call
    // moves on to B, first saving A's note if that was changed. If the note is refused, the fields
    // stay with A.
    follow(m_following);
}

QString TypedFields::problem() const
{
    // An empty problem is taken to mean that nothing is being recorded.
    const QString why = m_runner->registerProblem();
    return why.isEmpty() ? Texts::Window::notRecording() : why;
}
