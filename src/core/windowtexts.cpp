/*
 * Composes the Russian texts of the main window and the register view: labels, status lines,
 * questions, file filters and suggested file names. Each function builds its text from its
 * arguments alone, so they share no state and can be called in any order. Moments and dates pass
 * through TimeFormat, which keeps their form the same as elsewhere. Reasons, sources and counts of
 * waiting records arrive as finished phrases, so their wording has to fit the sentence around
 * them.
 */
#include "texts.h"
#include "timeformat.h"

#include <QStringList>

namespace Texts {

QString Window::noAnswer()
{
    return QStringLiteral("нет ответа");
}

// The text sends the reader to the button «Запрос» by its caption, so the two have to be changed
// together.
QString Window::mayBeAtWorkAddress()
{
    return QStringLiteral("Светильник не подтвердил возврат на адрес 0 и, возможно, остался на "
                          "временном адресе 1: проверьте линию и нажмите «Запрос» — он найдёт "
                          "светильник на адресе 1 и вернёт его на адрес 0");
}

QString Window::serverButton()
{
    return QStringLiteral("Сервер реестра…");
}

QString Window::serverDialogTitle()
{
    return QStringLiteral("Сервер реестра");
}

QString Window::serverDialogHint()
{
    // The tags make this rich text: a widget that shows it as plain text would print <tt> and <br>
    // as they stand. The address is a pattern to follow, with the user and server to be replaced.
    return QStringLiteral(
        "Реестр команды на сервере PostgreSQL: адрес вида "
        "<tt>postgresql://техник@сервер/talvera?sslmode=require</tt> или имя "
        "службы <tt>service=talvera</tt>. Пустое поле — только реестр этого "
        "компьютера.<br>Пароль здесь не хранится: он берётся из файла паролей "
        "PostgreSQL (~/.pgpass, %APPDATA%\\postgresql\\pgpass.conf).<br>Записи "
        "всегда сохраняются на этом компьютере и отправляются на сервер, когда он "
        "доступен.");
}

QString Window::allSent()
{
    return QStringLiteral("Реестр команды: всё отправлено");
}

QString Window::sending(const QString &waiting)
{
    // Takes a phrase rather than a number, so the caller settles the Russian plural before the
    // call; waitingToSend() works the same way.
    return QStringLiteral("Отправляется на сервер: %1").arg(waiting);
}

QString Window::waitingToSend(const QString &waiting)
{
    return QStringLiteral("Ждут отправки на сервер: %1").arg(waiting);
}

QString Window::noticeTitle()
{
    return QStringLiteral("Внимание");
}

QString Window::notRecording()
{
    return QStringLiteral("Реестр не ведётся");
}

QString Window::notRecordingBecause(const QString &problem)
{
    return QStringLiteral("Записи в реестр не ведутся: ") + problem;
}

QString Window::newLuminaire()
{
    return QStringLiteral("Новый светильник: в реестре его ещё нет");
}

// The place is always mentioned, even when it is unknown, but an empty note is left out. With
// place "Цех 2", no note and a last sighting at 09:00 local time on 8 January 2024, the result is
// "В реестре: место «Цех 2», последний раз 08.01.2024 09:00".
QString Window::knownLuminaire(const QString &place, const QString &note, const QDateTime &lastSeen)
{
    QStringList parts;
    parts.append(place.isEmpty() ? QStringLiteral("место не указано")
                                 : QStringLiteral("место «%1»").arg(place));
    if (!note.isEmpty())
        parts.append(QStringLiteral("примечание «%1»").arg(note));
    // An invalid moment is shown as empty text, so lastSeen must be valid for this phrase to end
    // in a time.
    parts.append(QStringLiteral("последний раз %1").arg(TimeFormat::shown(lastSeen)));
    // Joined with + rather than arg(), so a percent sign in a place or note typed by a person
    // stays as it is.
    return QStringLiteral("В реестре: ") + parts.join(QStringLiteral(", "));
}

QString Window::placeSaved(const QString &serialNumber)
{
    return QStringLiteral("Место сохранено: %1").arg(serialNumber);
}

QString Window::noteSaved(const QString &serialNumber)
{
    return QStringLiteral("Примечание сохранено: %1").arg(serialNumber);
}

QString Window::logTitle(const QDateTime &saved)
{
    return QStringLiteral("Журнал, %1").arg(TimeFormat::shown(saved));
}

QString Window::logSaved(const QString &path)
{
    return QStringLiteral("Журнал сохранён: %1").arg(path);
}

QString Window::logNotSaved(const QString &path, const QString &why)
{
    // Both values go into one arg() call, which fills the places in a single pass. With two calls
    // in a row, a path containing "%2" would have the reason written into it.
    return QStringLiteral("Не удалось сохранить журнал в %1: %2").arg(path, why);
}

QString Window::saveLogTitle()
{
    return QStringLiteral("Сохранить журнал");
}

QString Window::htmlLogFilter()
{
    // Qt's file dialogs take the patterns from the brackets, separated by spaces; the words before
    // them are only for the reader.
    return QStringLiteral("Страница HTML, как в окне (*.html *.htm)");
}

QString Window::textLogFilter()
{
    return QStringLiteral("Текст (*.txt)");
}

QString Window::logFileName(const QDateTime &now)
{
    // The name has minutes but no seconds, as in "журнал-2024-01-08-0900.html", so two logs saved
    // within the same minute are offered the same name.
    return QStringLiteral("журнал-%1.html").arg(TimeFormat::fileMinute(now));
}

QString Window::usbIds(quint16 vendorId, quint16 productId)
{
    return QStringLiteral("USB VID:PID %1:%2").arg(usbId(vendorId), usbId(productId));
}

QString Window::buttonTip(OperationKind kind, const QString &keys)
{
    QString what;
    // There is no default: a kind without a case would leave the description empty and the tip
    // with only the keys in brackets. A new kind that has a button needs its case here.
    switch (kind) {
    case OperationKind::SerialNumber:
        what = QStringLiteral("Прочитать серийный номер светильника");
        break;
    case OperationKind::Off:
        what = QStringLiteral("Выключить свет светильника");
        break;
    case OperationKind::Standby:
        what = QStringLiteral("Дежурный режим, 30%");
        break;
    case OperationKind::Alarm:
        what = QStringLiteral("Режим «Тревога», 100%");
        break;
    case OperationKind::Temperature:
        what = QStringLiteral("Измерить температуру светильника");
        break;
    case OperationKind::Version:
        what = QStringLiteral("Прочитать версию прошивки светильника");
        break;
    case OperationKind::Check:
        // The menu's words, without the letter that reaches it from the menu.
        what = Check::checkAction().remove(QLatin1Char('&'));
        break;
    }
    return QStringLiteral("%1 (%2)").arg(what, keys);
}

QString Window::placeNotSaved(const QString &serialNumber, const QString &why)
{
    // The reason stands in the middle of the text and a full stop follows it, so it should come
    // without one of its own. The same holds for noteNotSaved() and closeWithoutSaving().
    return QStringLiteral("Место светильника %1 не сохранено: %2. Текст остался в поле: Enter — "
                          "сохранить ещё раз, Esc — отменить")
        .arg(serialNumber, why);
}

QString Window::noteNotSaved(const QString &serialNumber, const QString &why)
{
    return QStringLiteral("Примечание светильника %1 не сохранено: %2. Текст остался в поле: "
                          "Enter — сохранить ещё раз, Esc — отменить")
        .arg(serialNumber, why);
}

QString Window::unsavedTitle()
{
    return QStringLiteral("Место и примечание не сохранены");
}

QString Window::closeWithoutSaving(const QString &serialNumber, const QString &why)
{
    // The question is put so that agreeing means closing and losing the typed text; the caller's
    // buttons must match that sense.
    return QStringLiteral("Место или примечание светильника %1 не сохранено в реестре: %2.\n\n"
                          "Закрыть окно без них?")
        .arg(serialNumber, why);
}

QString RegisterView::close()
{
    return QStringLiteral("Закрыть");
}

// The source follows a masculine "Показан", so it has to be a masculine phrase in the nominative,
// starting in lower case. The texts about saved files put a source in brackets.
QString RegisterView::shown(const QString &source)
{
    return QStringLiteral("Показан %1").arg(source);
}

QString RegisterView::notOpen()
{
    return QStringLiteral("Реестр не открыт");
}

QString RegisterView::notKept(const QString &problem)
{
    return QStringLiteral("Реестр не ведётся: %1").arg(problem);
}

QString RegisterView::saved(const QString &serialNumber)
{
    return QStringLiteral("Сохранено в реестре: %1").arg(serialNumber);
}

QString RegisterView::notSaved(const QString &why)
{
    return QStringLiteral("Не сохранено в реестре: %1").arg(why);
}

QString RegisterView::chooseLuminaire()
{
    return QStringLiteral("История: выберите светильник в таблице");
}

QString RegisterView::history(const QString &serialNumber)
{
    return QStringLiteral("История светильника %1, последние операции сверху").arg(serialNumber);
}

QString RegisterView::selectedLuminaires(int count)
{
    // The count stands in brackets after a fixed plural, so the words need not agree with it: 1
    // and 5 give the same phrase.
    return QStringLiteral("Выбранные светильники (%1)…").arg(count);
}

QString RegisterView::allLuminaires()
{
    return QStringLiteral("Все светильники реестра…");
}

QString RegisterView::foundLuminaires()
{
    return QStringLiteral("Все найденные светильники…");
}

QString RegisterView::saveLuminairesTitle()
{
    return QStringLiteral("Сохранить светильники");
}

QString RegisterView::saveHistoryTitle()
{
    return QStringLiteral("Сохранить историю");
}

QString RegisterView::saveReportTitle()
{
    return QStringLiteral("Сохранить отчёт о передаче");
}

// Unlike logFileName(), this gives no extension, for example "светильники-2024-01-08", and so do
// the names for the history and the report. The caller has to add the one that suits the chosen
// format.
QString RegisterView::luminairesFileName(const QDate &date)
{
    return QStringLiteral("светильники-%1").arg(TimeFormat::fileDate(date));
}

QString RegisterView::historyFileName(const QDate &date)
{
    return QStringLiteral("история-%1").arg(TimeFormat::fileDate(date));
}

QString RegisterView::reportFileName(const QDate &date)
{
    return QStringLiteral("передача-%1").arg(TimeFormat::fileDate(date));
}

QString RegisterView::csvFilter()
{
    return QStringLiteral("CSV (*.csv)");
}

QString RegisterView::pdfFilter()
{
    return QStringLiteral("PDF (*.pdf)");
}

QString RegisterView::luminairesSaved(const QString &source, const QString &path)
{
    return QStringLiteral("Светильники сохранены (%1): %2").arg(source, path);
}

QString RegisterView::historySaved(const QString &source, const QString &path)
{
    return QStringLiteral("История сохранена (%1): %2").arg(source, path);
}

QString RegisterView::reportSaved(const QString &source, const QString &path)
{
    return QStringLiteral("Отчёт о передаче сохранён (%1): %2").arg(source, path);
}

QString RegisterView::notSavedTo(const QString &path, const QString &why)
{
    return QStringLiteral("Не удалось сохранить %1: %2").arg(path, why);
}

QString RegisterView::registerNotRead()
{
    // Starts in lower case and has no full stop, so that it can serve as the reason in a text such
    // as notSavedTo().
    return QStringLiteral("реестр не прочитан");
}

QString RegisterView::sortKeysTip()
{
    // The keys are spelled out here by hand, so a change to the shortcuts has to be repeated in
    // this text.
    return QStringLiteral("Сортировка: щелчок по заголовку столбца или с клавиатуры: "
                          "Ctrl+Shift+← / → — соседний столбец, "
                          "Ctrl+Shift+↑ / ↓ — по возрастанию / по убыванию");
}

QString RegisterView::sortedBy(const QString &column, bool ascending)
{
    // The brackets around the choice are needed: without them arg() would apply only to the
    // descending text, and the ascending one would keep its "%1".
    return (ascending ? QStringLiteral("Сортировка по столбцу «%1», по возрастанию")
                      : QStringLiteral("Сортировка по столбцу «%1», по убыванию"))
        .arg(column);
}

} // namespace Texts
