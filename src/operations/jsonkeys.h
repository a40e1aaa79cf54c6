#ifndef JSONKEYS_H
#define JSONKEYS_H

#include <QByteArray>
#include <QString>

#include <optional>

// Qt's JSON reader keeps the last of two equal keys in one object and says nothing, so a plan
// whose later "intervalDays" hides an earlier one would run as nobody reading it expects. This
// finds such a key in text the reader has already taken as JSON.
namespace JsonKeys {

// The first key given twice in one object, as a field is named in a plan's messages
// ("temperature.band", "modes[1].question"); none when every object's keys differ. Keys are
// compared as decoded, so "na\u006De" is "name".
std::optional<QString> firstDuplicate(const QByteArray &json);

} // namespace JsonKeys

#endif // JSONKEYS_H
