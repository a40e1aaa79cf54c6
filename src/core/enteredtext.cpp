#include "enteredtext.h"
#include "texts.h"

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
    }
    return 0;
}

bool EnteredText::takesLineBreaks(Field field)
{
    return field == Field::Note;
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
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        ++column;
        if (const std::optional<Kind> kind = refusedKind(c, lineBreaks))
            return Texts::Entered::refused(field, *kind, c, line, column);
        // A line break of two characters, CR LF, is one break.
        if (isLineBreak(c) && !(c == U'\r' && i + 1 < text.size() && text[i + 1] == u'\n')) {
            ++line;
            column = 0;
        }
    }
    return {};
}
