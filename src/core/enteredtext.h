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
    enum class Field { Place, Note, Search, ServerSetting, PlanName, PlanQuestion, Technician };

    // Far beyond anything a technician types: what passes still fits a report's cell.
    static constexpr int PlaceLimit = 200;
    static constexpr int NoteLimit = 2000;
    static constexpr int SearchLimit = 200;
    static constexpr int ServerSettingLimit = 1000;
    static constexpr int PlanNameLimit = 100;
    static constexpr int PlanQuestionLimit = 300;
    static constexpr int TechnicianLimit = 100;

    // In characters as a person counts them (a character outside the Basic Multilingual Plane is
    // one).
    static int limit(Field field);
    // A note may run over several lines; everything else is one line.
    static bool takesLineBreaks(Field field);
    // A plan's name and questions and the technician's name must say something: text that is
    // blank, or only invisible (zero-width) characters, shows the reader nothing at all.
    static bool mustSaySomething(Field field);

    // Empty when the text may be taken as it is; otherwise why not, in the technician's words:
    // the field, the character refused with its code and where it stands, or the limit.
    static QString check(QStringView text, Field field);

    // Text that never passed this check (the team's server gives what anyone stored there) as a
    // terminal may print it: without the control characters that move its cursor, retitle its
    // window or rewrite what it showed, and without the marks that turn text around. Line
    // breaks other than '\n', and '\n' too unless kept, go with them.
    static QString forTerminal(QStringView text, bool keepNewlines);
};

#endif // ENTEREDTEXT_H
