#ifndef CLIQUESTIONS_H
#define CLIQUESTIONS_H

#include "checkresult.h"
#include "operations.h"

#include <atomic>
#include <functional>
#include <optional>

// How talvera-cli answers a check's questions: each the same way as told on the command line, or
// asked on the terminal, the question on standard error and the answer read from standard input.
class CliQuestions
{
public:
    // Whether questions can be asked here: standard input is a terminal.
    static bool canAsk();
    // A stop (a signal, lost output) ends a question waiting on the terminal, unanswered; so
    // does a terminal that hangs up or whose input ends, which is told to `end` as the reason
    // the check stops there.
    static Operations::Asker asker(std::optional<Answer> given, const std::atomic<bool> &stop,
                                   const std::function<void(CheckEnding)> &end);
};

#endif // CLIQUESTIONS_H
