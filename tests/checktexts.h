/*
 * Holds the check's Russian wording as shared constants. Some are whole texts; others end in a
 * space and are completed by what follows, and those with numbered places are filled in by
 * QString::arg() first.
 */
#ifndef CHECKTEXTS_H
#define CHECKTEXTS_H

#include <QString>

// The check's words as the technician must read them, kept apart from the tool's own.
namespace Expected {

inline const QString checkTitle = QStringLiteral("Проверка светильника");
inline const QString verdictFit = QStringLiteral("Итог проверки: годен");
// Begins with the whole of verdictFit, so a search for that text finds this one too; only
// comparing the full text tells them apart.
inline const QString verdictRemarks = QStringLiteral("Итог проверки: годен, есть замечания");
inline const QString verdictNotFit = QStringLiteral("Итог проверки: не годен");
inline const QString verdictNotChecked = QStringLiteral("Итог проверки: не проверен");
// Starts with a full stop because it continues a sentence, and ends where the date goes.
inline const QString nextDue = QStringLiteral(". Следующая проверка — до ");
inline const QString certificateTitle = QStringLiteral("Протокол проверки светильника");
inline const QString planRefused = QStringLiteral("План проверки %1 не принят: поле «%2»: ");
inline const QString planNotRead = QStringLiteral("План проверки %1 не прочитан: ");
inline const QString jsonRefused =
    QStringLiteral("План проверки %1 не принят: строка %2, столбец %3: ошибка JSON: ");
// Column order and separator are part of the text: semicolons here, tabs in dueHeader.
inline const QString dueColumns =
    QStringLiteral("Последняя проверка;Итог проверки;Следующая проверка");
inline const QString checkEnded = QStringLiteral("Проверка прервана: ");
inline const QString questionSkipped = QStringLiteral("вопрос пропущен");
inline const QString otherLuminaire = QStringLiteral("На линии светильник ");
inline const QString dueHeader =
    QStringLiteral("Место\tСерийный номер\tИтог проверки\tСрок проверки");
inline const QString alarmQuestion = QStringLiteral("Светильник горит в режиме «Тревога (100%)»?");

} // namespace Expected

#endif // CHECKTEXTS_H
