#include "cliquestions.h"
#include "clioutput.h"
#include "texts.h"

#include <QByteArray>

#include <poll.h>
#include <unistd.h>

namespace {

// Waits for a line on standard input while hearing the stop; none at the end of the input, when
// the terminal hangs up, or on a stop. A line cut short by either is no answer: nobody finished
// typing it.
std::optional<QByteArray> readLine(const std::atomic<bool> &stop, std::optional<CheckEnding> &gone)
{
    QByteArray line;
    while (!stop.load()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, 100);
        if (ready <= 0)
            continue;
        char c = 0;
        const ssize_t got = (input.revents & POLLIN) ? ::read(STDIN_FILENO, &c, 1) : -1;
        if (got == 0 && !(input.revents & POLLHUP)) {
            gone = CheckEnding::EndOfInput;
            return std::nullopt;
        }
        if (got <= 0) {
            gone = CheckEnding::HangUp;
            return std::nullopt;
        }
        if (c == '\n')
            return line;
        line.append(c);
    }
    return std::nullopt;
}

std::optional<Answer> answerOf(const QByteArray &typed)
{
    const QString text = QString::fromUtf8(typed).trimmed().toLower();
    for (const auto &[answer, words] :
         {std::pair{Answer::Yes, QStringList{QStringLiteral("y"), QStringLiteral("yes"),
                                             QStringLiteral("д"), QStringLiteral("да")}},
          std::pair{Answer::No, QStringList{QStringLiteral("n"), QStringLiteral("no"),
                                            QStringLiteral("н"), QStringLiteral("нет")}},
          std::pair{Answer::Skip,
                    QStringList{QStringLiteral("s"), QStringLiteral("skip"), QStringLiteral("п"),
                                QStringLiteral("пропустить")}}}) {
        if (words.contains(text))
            return answer;
    }
    return std::nullopt;
}

} // namespace

bool CliQuestions::canAsk()
{
    return ::isatty(STDIN_FILENO) == 1;
}

Operations::Asker CliQuestions::asker(std::optional<Answer> given, const std::atomic<bool> &stop,
                                      const std::function<void(CheckEnding)> &end)
{
    if (given)
        return [answer = *given](const QString &) { return answer; };
    return [&stop, end](const QString &question) {
        CliOutput::printError(Texts::Check::prompt(question).toUtf8());
        for (;;) {
            std::optional<CheckEnding> gone;
            const std::optional<QByteArray> line = readLine(stop, gone);
            // The end of the input, a hang-up or a stop: nobody is there to answer.
            if (!line) {
                if (gone)
                    end(*gone);
                return Answer::Unanswered;
            }
            if (const std::optional<Answer> answer = answerOf(*line))
                return *answer;
            CliOutput::printError(Texts::Check::promptAgain().toUtf8());
        }
    };
}
