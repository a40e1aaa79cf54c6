#include "enteredtext.h"
#include "texts.h"

#include <QChar>

#include <optional>

namespace {

using Kind = Texts::Entered::Kind;

bool isLineBreak(char32_t c)
{
    return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029;
}

// What a character is, when it is refused.
std::optional<Kind> refusedKind(char32_t c, bool lineBreaks)
{
    if (c == 0)
        return Kind::Nul;
    if (isLineBreak(c))
        return lineBreaks ? std::nullopt : std::optional(Kind::LineBreak);
    if (c == U'\t')
        return std::nullopt;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return Kind::Control;
    // Marks, embeddings, overrides and isolates: each turns the text around it, in the window,
    // a spreadsheet and the printed report alike, without showing itself.
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069))
        return Kind::Direction;
    if (c >= 0xD800 && c <= 0xDFFF)
        return Kind::Surrogate;
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
        return Kind::NonCharacter;
    // What a decoder leaves in place of bytes it could not read: the text given was not the text
    // that arrived.
    if (c == 0xFFFD)
        return Kind::Replacement;
    return std::nullopt;
}

// Shows nothing by itself: white space, the zero-width marks and joiners, and the fillers that
// some fonts draw as nothing.
bool isInvisible(char32_t c)
{
    return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format || c == 0x034F ||
           c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0;
}

} // namespace

int EnteredText::limit(Field field)
{
    switch (field) {
    case Field::Place:
        return PlaceLimit;
    case Field::Note:
        return NoteLimit;
    case Field::Search:
        return SearchLimit;
    case Field::ServerSetting:
        return ServerSettingLimit;
    case Field::PlanName:
        return PlanNameLimit;
    case Field::PlanQuestion:
        return PlanQuestionLimit;
    case Field::Technician:
        return TechnicianLimit;
    }
    return 0;
}

bool EnteredText::takesLineBreaks(Field field)
{
    return field == Field::Note;
}

bool EnteredText::mustSaySomething(Field field)
{
    return field == Field::PlanName || field == Field::PlanQuestion || field == Field::Technician;
}

QString EnteredText::check(QStringView text, Field field)
{
    // Counted first: a megabyte pasted by mistake is refused for its length, at once.
    const int most = limit(field);
    if (text.size() > most) {
        qsizetype characters = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
                ++characters;
        }
        if (characters > most)
            return Texts::Entered::tooLong(field, characters, most);
    }

    const bool lineBreaks = takesLineBreaks(field);
    qsizetype line = 1;
    qsizetype column = 0;
    bool somethingShown = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        ++column;
        if (const std::optional<Kind> kind = refusedKind(c, lineBreaks))
            return Texts::Entered::refused(field, *kind, c, line, column);
        somethingShown = somethingShown || !isInvisible(c);
        // A line break of two characters, CR LF, is one break.
        if (isLineBreak(c) && !(c == U'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) {
            ++line;
            column = 0;
        }
    }
    if (!somethingShown && mustSaySomething(field))
        return Texts::Entered::blank(field);
    return {};
}

QString EnteredText::forTerminal(QStringView text, bool keepNewlines)
{
    QString shown;
    shown.reserve(text.size());
    // Everything it leaves out is in the Basic Multilingual Plane: each unit is judged alone.
    for (const QChar unit : text) {
        const char32_t c = unit.unicode();
        if (keepNewlines && c == U'\n') {
            shown += unit;
            continue;
        }
        const std::optional<Kind> kind = refusedKind(c, false);
        if (kind == Kind::Nul || kind == Kind::Control || kind == Kind::LineBreak ||
            kind == Kind::Direction)
            continue;
        shown += unit;
    }
    return shown;
}
