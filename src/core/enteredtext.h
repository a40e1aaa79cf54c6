#ifndef ENTEREDTEXT_H
#define ENTEREDTEXT_H

#include <QString>
#include <QStringView>

// Text a person, a file or a command line gives the tool, checked once where it enters: what
// would stop a server from storing it, change how another reader sees it (text run backwards, a
// line cut in two) or be no character at all is refused with the reason, and nothing is ever
// changed silently. A text that passes is kept and shown exactly as given.
class EnteredText
{
public:
    // What the text is for, which sets how long it may be and whether it may run over lines.
    enum class Field { Place, Note, Search, ServerSetting };

    // Far beyond anything a technician types: what passes still fits a report's cell.
    static constexpr int PlaceLimit = 200;
    static constexpr int NoteLimit = 2000;
    static constexpr int SearchLimit = 200;
    static constexpr int ServerSettingLimit = 1000;

    // In characters as a person counts them (a character outside the Basic Multilingual Plane is
    // one).
    static int limit(Field field);
    // A note may run over several lines; everything else is one line.
    static bool takesLineBreaks(Field field);

    // Empty when the text may be taken as it is; otherwise why not, in the technician's words:
    // the field, the character refused with its code and where it stands, or the limit.
    static QString check(QStringView text, Field field);
};

#endif // ENTEREDTEXT_H
