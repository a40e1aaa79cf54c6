/*
 * Words what a check found, from single values up to whole lines. Small functions turn results,
 * verdicts, answers, modes and limits into phrases; stepLine, question, reason and verdictLine
 * join such phrases into the lines of a report. An interrupted check gets its own sentence from
 * ended. All of it depends on the arguments alone, and judging a value against its limits is left
 * to the caller.
 */
#include "texts.h"
#include "timeformat.h"

namespace Texts {

namespace {

// A limit or a band as the log shows a temperature, without a needless ".0" in a plan's own words.
QString degrees(double celsius, bool decimalComma)
{
    return temperature(celsius, decimalComma);
}

} // namespace

QString Check::firmwareStep()
{
    return QStringLiteral("Версия ПО");
}

QString Check::temperatureStep()
{
    return QStringLiteral("Температура");
}

QString Check::modeStep(int mode)
{
    // The mode number goes straight to Line::lightMode, as in the other mode texts here, so both
    // the name and the handling of an unknown number come from there.
    return QStringLiteral("Режим «%1»").arg(Line::lightMode(mode));
}

QString Check::finalModeStep()
{
    return QStringLiteral("Режим после проверки");
}

QString Check::result(CheckResult result)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a new one. The empty string after the switch covers a value outside the enum's list.
    switch (result) {
    case CheckResult::Fit:
        return QStringLiteral("в норме");
    case CheckResult::Marginal:
        return QStringLiteral("в норме, у границы допуска");
    case CheckResult::NotFit:
        return QStringLiteral("не в норме");
    case CheckResult::NotConfirmed:
        return QStringLiteral("не подтверждено");
    case CheckResult::NotRun:
        return QStringLiteral("не выполнено");
    }
    return {};
}

QString Check::verdict(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Fit:
        return QStringLiteral("годен");
    case Verdict::FitWithRemarks:
        return QStringLiteral("годен, есть замечания");
    case Verdict::NotFit:
        return QStringLiteral("не годен");
    case Verdict::NotChecked:
        return QStringLiteral("не проверен");
    }
    return {};
}

QString Check::anyVersion()
{
    return QStringLiteral("любая читаемая");
}

QString Check::minimumVersion(const QString &version)
{
    return QStringLiteral("не ниже %1").arg(version);
}

QString Check::allowedVersions(const QStringList &versions)
{
    return QStringLiteral("одна из: %1").arg(versions.join(QStringLiteral(", ")));
}

QString Check::temperatureLimits(double minimum, double maximum, double band, bool decimalComma)
{
    // Only the window is built at first, because it is the complete answer when there is no remark
    // band. Limits 10 and 40 with a band of 3 give "10…40 °C, замечание ближе 3 °C к границе";
    // with a band of 0 the text stops after "°C".
    QString window = QStringLiteral("%1…%2 °C")
                         .arg(degrees(minimum, decimalComma), degrees(maximum, decimalComma));
    if (band <= 0)
        return window;
    return QStringLiteral("%1, замечание ближе %2 °C к границе")
        .arg(window, degrees(band, decimalComma));
}

QString Check::modeAnswered()
{
    return QStringLiteral("светильник подтвердил режим");
}

QString Check::confirmedByEye()
{
    return QStringLiteral("техник видит режим: «да»");
}

QString Check::asFound()
{
    return QStringLiteral("как до проверки");
}

// Adds the name of the mode to the plain "as before the check" wording, for when that mode is
// known.
QString Check::asFound(int mode)
{
    return QStringLiteral("как до проверки: %1").arg(Line::lightMode(mode));
}

QString Check::notRead()
{
    return QStringLiteral("не прочитано");
}

QString Check::versionUnsupported()
{
    return QStringLiteral("не читается (ранняя версия ПО)");
}

QString Check::versionUnreadable(const QString &shown)
{
    // With nothing to quote, the short form avoids showing an empty pair of quotation marks.
    if (shown.isEmpty())
        return QStringLiteral("не читается");
    return QStringLiteral("не читается («%1»)").arg(shown);
}

QString Check::temperatureValue(double celsius, bool decimalComma)
{
    return QStringLiteral("%1 °C").arg(temperature(celsius, decimalComma));
}

QString Check::answer(Answer answer)
{
    switch (answer) {
    case Answer::Yes:
        return QStringLiteral("да");
    case Answer::No:
        return QStringLiteral("нет");
    case Answer::Skip:
        // Skip, NotAsked and Unanswered get different words, so a reader can tell a question the
        // technician passed over from one that was not put or got no reply.
        return QStringLiteral("вопрос пропущен");
    case Answer::NotAsked:
        return QStringLiteral("вопрос не задан");
    case Answer::Unanswered:
        return QStringLiteral("без ответа");
    }
    return {};
}

QString Check::modeSet()
{
    return QStringLiteral("установлен");
}

QString Check::modeNotSet()
{
    return QStringLiteral("не установлен");
}

QString Check::modeLeft(int mode)
{
    return QStringLiteral("оставлен: %1").arg(Line::lightMode(mode));
}

QString Check::notSwitched()
{
    return QStringLiteral("не переключался");
}

QString Check::chosenMode(int mode)
{
    return QStringLiteral("выбран техником: %1").arg(Line::lightMode(mode));
}

QString Check::stepLine(const QString &step, const QString &value, const QString &result,
                        const QString &limits)
{
    // The arguments run step, value, result, limits, for example "Температура: 25 °C — в норме
    // (допуск: 10…40 °C)". They are filled in one pass, so percent signs in a value read from the
    // luminaire stay as they are.
    return QStringLiteral("%1: %2 — %3 (допуск: %4)").arg(step, value, result, limits);
}

QString Check::question(const QString &question, Answer answer)
{
    // The parameter answer hides the function of the same name, so the call has to be qualified
    // with Check::.
    return QStringLiteral("%1 — %2").arg(question, Check::answer(answer));
}

QString Check::verdictLine(Verdict verdict, const QStringList &reasons, const QDate &nextDue)
{
    // Qualified because the parameter verdict hides the function. The line grows by optional
    // parts: NotFit with reasons A and B and an invalid date gives "Итог проверки: не годен — A;
    // B".
    QString line = QStringLiteral("Итог проверки: ") + Check::verdict(verdict);
    if (!reasons.isEmpty())
        line += QStringLiteral(" — ") + reasons.join(QStringLiteral("; "));
    // The due date is added whenever it is valid, whatever the verdict, so a caller must pass an
    // invalid date when no next check is set.
    if (nextDue.isValid())
        line += QStringLiteral(". Следующая проверка — до ") + TimeFormat::shownDate(nextDue);
    return line;
}

QString Check::reason(const QString &step, const QString &value, const QString &limits)
{
    // Has no closing full stop, because verdictLine joins reasons with "; " and puts its own full
    // stop before the due date.
    return QStringLiteral("%1: %2 (допуск: %3)").arg(step, value, limits);
}

QString Check::modeUnknown()
{
    return QStringLiteral("Режим до проверки неизвестен: ответ светильника не сообщил его");
}

QString Check::modeLeftThere(int mode)
{
    return QStringLiteral("Светильник оставлен в режиме «%1» — проверьте режим на месте")
        .arg(Line::lightMode(mode));
}

QString Check::ended(CheckEnding ending, const QString &signal)
{
    // Stays empty if no case matches, which would leave a gap after the colon in the sentence
    // below; a new CheckEnding therefore needs a case here.
    QString why;
    switch (ending) {
    case CheckEnding::WindowClosed:
        why = QStringLiteral("окно программы закрыто");
        break;
    case CheckEnding::Signal:
        // The signal name is used in this case alone; for the other endings the argument is
        // ignored.
        why = QStringLiteral("программа остановлена (%1)").arg(signal);
        break;
    case CheckEnding::QuestionClosed:
        why = QStringLiteral("вопрос закрыт без ответа");
        break;
    case CheckEnding::HangUp:
        why = QStringLiteral("терминал отключён, отвечать некому");
        break;
    case CheckEnding::EndOfInput:
        why = QStringLiteral("ввод закончился, отвечать некому");
        break;
    case CheckEnding::Stopped:
        why = QStringLiteral("программа остановлена");
        break;
    }
    // The same closing words follow every ending. They promise that unasked questions are not
    // counted and that the due date stays unchanged, but nothing here enforces it: the code that
    // records the check has to keep that promise.
    return QStringLiteral("Проверка прервана: %1. Вопросы, которые не были заданы, не "
                          "засчитаны; срок следующей проверки не изменён")
        .arg(why);
}

} // namespace Texts
