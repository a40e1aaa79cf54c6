/*
 * Finds a repeated key in one pass over the bytes, keeping a stack of the objects and arrays open
 * at that point. Strings are consumed whole, so brackets and commas inside them never touch the
 * stack. A string counts as a key when the innermost level is an object that has just opened or
 * just passed a comma. Colons, numbers and literals are stepped over unchecked, so the text must
 * already be valid JSON.
 */
#include "jsonkeys.h"

#include <QList>
#include <QSet>

#include <algorithm>

namespace {

// An open object or array. Its path is fixed when it opens, while key or index moves on with its
// content.
struct Level
{
    bool object = false;
    QString path;
    QSet<QString> keys;
    QString key;
    int index = 0;
    bool expectingKey = false;
};

// Names the value the innermost level has reached: in the second element of "modes" the levels
// give "modes[1]", and the key read there makes it "modes[1].question".
QString pathOf(const QList<Level> &levels)
{
    if (levels.isEmpty())
        return {};
    const Level &top = levels.constLast();
    if (!top.object)
        return QStringLiteral("%1[%2]").arg(top.path).arg(top.index);
    return top.path.isEmpty() ? top.key : top.path + QLatin1Char('.') + top.key;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The string that starts at `at` (its opening quote), decoded; `at` ends past its closing quote.
QString readString(const QByteArray &json, qsizetype &at)
{
    QString text;
    qsizetype runStart = ++at;
    // Plain bytes are decoded a run at a time, so a multi-byte UTF-8 character is never split.
    const auto endRun = [&] { text += QString::fromUtf8(json.mid(runStart, at - runStart)); };
    while (at < json.size() && json.at(at) != '"') {
        if (json.at(at) != '\\') {
            ++at;
            continue;
        }
        endRun();
        const char escaped = at + 1 < json.size() ? json.at(at + 1) : '\0';
        at += 2;
        switch (escaped) {
        case 'b':
            text += QLatin1Char('\b');
            break;
        case 'f':
            text += QLatin1Char('\f');
            break;
        case 'n':
            text += QLatin1Char('\n');
            break;
        case 'r':
            text += QLatin1Char('\r');
            break;
        case 't':
            text += QLatin1Char('\t');
            break;
        case 'u': {
            // Each \uXXXX is one UTF-16 unit: a pair written as two escapes joins here.
            int unit = 0;
            for (int i = 0; i < 4 && at < json.size(); ++i, ++at)
                unit = unit * 16 + std::max(hexValue(json.at(at)), 0);
            text += QChar(char16_t(unit));
            break;
        }
        default:
            text += QLatin1Char(escaped);
        }
        runStart = at;
    }
    endRun();
    ++at;
    return text;
}

} // namespace

std::optional<QString> JsonKeys::firstDuplicate(const QByteArray &json)
{
    QList<Level> levels;
    for (qsizetype at = 0; at < json.size();) {
        const char c = json.at(at);
        if (c == '"') {
            const QString text = readString(json, at);
            // A string value ends here; readString() has already moved past it, so the step at the
            // loop's end must be skipped.
            if (levels.isEmpty() || !levels.constLast().object || !levels.constLast().expectingKey)
                continue;
            Level &top = levels.last();
            top.key = text;
            top.expectingKey = false;
            if (top.keys.contains(text))
                return pathOf(levels);
            top.keys.insert(text);
            continue;
        }
        if (c == '{' || c == '[') {
            Level level;
            level.object = c == '{';
            level.expectingKey = level.object;
            // Taken before the append, while the parent is still the innermost level.
            level.path = pathOf(levels);
            levels.append(level);
        } else if ((c == '}' || c == ']') && !levels.isEmpty()) {
            levels.removeLast();
        } else if (c == ',' && !levels.isEmpty()) {
            Level &top = levels.last();
            if (top.object)
                top.expectingKey = true;
            else
                ++top.index;
        }
        ++at;
    }
    return std::nullopt;
}
