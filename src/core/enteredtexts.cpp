/*
 * Turns a refusal by EnteredText::check into a Russian sentence for the technician. The check
 * finds the first fault and passes on the field, the numbers or the character; the public
 * functions here build the sentence around the field's name, and the local helpers supply the
 * counted noun, the kind of character and its code. No state is kept, and the text itself is not
 * quoted, only its length or the place of the fault.
 */
#include "texts.h"

#include <QLocale>

namespace Texts {

namespace {

// 1 знак, 2 знака, 5 знаков, 21 знак, 111 знаков.
QString characters(qsizetype count)
{
    // The last two digits single out 11 to 14, which take «знаков» whatever their last digit: 112
    // has tens 12 and ones 2, so it gives «знаков», while 22 gives «знака».
    const qsizetype tens = count % 100;
    const qsizetype ones = count % 10;
    const char *word = "знаков";
    if (ones == 1 && tens != 11)
        word = "знак";
    else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        word = "знака";
    // The Russian locale is fixed, so digits are grouped the same way on any system.
    return QLocale(QLocale::Russian).toString(count) + QLatin1Char(' ') + QString::fromUtf8(word);
}

// Each phrase is in the nominative and lower case because refused() places it in the middle of a
// sentence.
QString kindText(Entered::Kind kind)
{
    switch (kind) {
    case Entered::Kind::Nul:
        return QStringLiteral("нулевой символ");
    case Entered::Kind::Control:
        return QStringLiteral("управляющий символ");
    case Entered::Kind::LineBreak:
        return QStringLiteral("перевод строки");
    case Entered::Kind::Direction:
        return QStringLiteral("невидимый знак направления текста");
    case Entered::Kind::Surrogate:
        return QStringLiteral("обрывок символа (половина суррогатной пары)");
    case Entered::Kind::NonCharacter:
        return QStringLiteral("код, не обозначающий символа");
    case Entered::Kind::Replacement:
        return QStringLiteral("знак замены (на его месте был символ, который не удалось "
                              "прочитать)");
    }
    return {};
}

// At least four hexadecimal digits, more when needed: a tab's 9 would give U+0009, and 0x1FFFE
// gives U+1FFFE. The cast makes arg format a number, not a character.
QString code(char32_t character)
{
    return QStringLiteral("U+%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString Entered::field(EnteredText::Field field)
{
    switch (field) {
    case EnteredText::Field::Place:
        return QStringLiteral("Место");
    case EnteredText::Field::Note:
        return QStringLiteral("Примечание");
    case EnteredText::Field::Search:
        return QStringLiteral("Поиск");
    case EnteredText::Field::ServerSetting:
        return QStringLiteral("Настройка сервера");
    case EnteredText::Field::PlanName:
        return QStringLiteral("Название плана");
    case EnteredText::Field::PlanQuestion:
        return QStringLiteral("Вопрос");
    case EnteredText::Field::Technician:
        return QStringLiteral("Имя техника");
    }
    return {};
}

// For a place of 201 characters this gives "Место: 201 знак, а можно не больше 200".
QString Entered::tooLong(EnteredText::Field which, qsizetype count, int limit)
{
    return QStringLiteral("%1: %2, а можно не больше %3")
        .arg(field(which), characters(count), QLocale(QLocale::Russian).toString(limit));
}

QString Entered::refused(EnteredText::Field which, Kind kind, char32_t character, qsizetype line,
                         qsizetype column)
{
    // Both numbers count from 1. The line is named only from the second on, so a fault in a
    // one-line field is given by its position alone.
    const QString where = line > 1 ? QStringLiteral("строке %1, позиции %2").arg(line).arg(column)
                                   : QStringLiteral("позиции %1").arg(column);
    // A line break is worded apart because the field, not the character, is the reason: a note
    // accepts it.
    if (kind == Kind::LineBreak)
        return QStringLiteral("%1 пишется в одну строку: в %2 перевод строки %3")
            .arg(field(which), where, code(character));
    return QStringLiteral("%1: в %2 %3 %4 — такие символы не принимаются")
        .arg(field(which), where, kindText(kind), code(character));
}

QString Entered::blank(EnteredText::Field which)
{
    return QStringLiteral("%1: пусто — нет ни одного видимого знака").arg(field(which));
}

} // namespace Texts
