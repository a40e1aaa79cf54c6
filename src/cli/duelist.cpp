#include "duelist.h"
#include "clioutput.h"
#include "enteredtext.h"
#include "luminaireregister.h"
#include "serialnumber.h"
#include "texts.h"
#include "timeformat.h"

#include <QJsonDocument>
#include <QJsonObject>

bool DueList::print(LuminaireRegister &luminaireRegister, const QDate &today, int days, bool json)
{
    // Written in large pieces: a register of many luminaires lists fast into a pipe or a file.
    QByteArray out;
    bool written = true;
    const auto flush = [&out, &written] {
        written = written && CliOutput::print(out);
        out.clear();
    };
    bool headed = false;
    const bool read = luminaireRegister.forEachDue(today, days, [&](const LuminaireRecord &l) {
        const bool overdue = RegisterReader::isOverdue(l, today);
        const QString verdict = l.lastVerdict ? Texts::Check::verdict(*l.lastVerdict) : QString();
        if (json) {
            const QJsonObject object{
                {QStringLiteral("place"), l.place},
                {QStringLiteral("serialNumber"), SerialNumber::stored(l.serialNumber)},
                {QStringLiteral("lastVerdict"),
                 l.lastVerdict ? QJsonValue(verdictName(*l.lastVerdict)) : QJsonValue()},
                {QStringLiteral("lastChecked"), TimeFormat::withOffset(l.lastChecked)},
                {QStringLiteral("dueDate"), l.nextDue.isValid()
                                                ? QJsonValue(TimeFormat::storedDate(l.nextDue))
                                                : QJsonValue()},
                {QStringLiteral("overdue"), overdue},
            };
            out += QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
        } else {
            if (!headed)
                out += Texts::Check::dueHeader().toUtf8() + '\n';
            headed = true;
            // The place may come from the team's server, as anyone stored it. A luminaire not
            // passed is listed for its verdict; its date is overdue only once it has gone by.
            out += Texts::Check::dueLine(EnteredText::forTerminal(l.place, false),
                                         SerialNumber::shown(l.serialNumber), verdict, l.nextDue,
                                         l.nextDue.isValid() && l.nextDue < today)
                       .toUtf8() +
                   '\n';
        }
        if (out.size() > qsizetype(64) * 1024)
            flush();
    });
    // A list the register could not give whole is not finished as if it were.
    if (read)
        flush();
    return read && written;
}
