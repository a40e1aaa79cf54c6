/*
 * Converts the check enums to their stored names and back, and reduces the results of the steps to
 * one verdict. Both directions of each conversion search the same table, so a name that was
 * written can be read back to the value it came from. The verdict is then found by testing for the
 * worst results first, and isPassing sorts it into passed or not.
 */
#include "checkresult.h"

#include <algorithm>
#include <iterator>

namespace {

// The name points to a string literal, which lives as long as the program, so nothing here owns or
// frees it.
template <typename Enum> struct Named
{
    Enum value;
    const char *name;
};

// A new enumerator needs a row in its table, or its name comes out empty. Respelling a name makes
// records that hold the old one unreadable.
const Named<CheckResult> resultNames[] = {
    {CheckResult::Fit, "fit"},        {CheckResult::Marginal, "marginal"},
    {CheckResult::NotFit, "not-fit"}, {CheckResult::NotConfirmed, "not-confirmed"},
    {CheckResult::NotRun, "not-run"},
};
const Named<Verdict> verdictNames[] = {
    {Verdict::Fit, "fit"},
    {Verdict::FitWithRemarks, "fit-with-remarks"},
    {Verdict::NotFit, "not-fit"},
    {Verdict::NotChecked, "not-checked"},
};
const Named<Answer> answerNames[] = {
    {Answer::Yes, "yes"},
    {Answer::No, "no"},
    {Answer::Skip, "skip"},
    {Answer::NotAsked, "not-asked"},
    {Answer::Unanswered, "unanswered"},
};
const Named<CheckEnding> endingNames[] = {
    {CheckEnding::WindowClosed, "window-closed"},     {CheckEnding::Signal, "signal"},
    {CheckEnding::QuestionClosed, "question-closed"}, {CheckEnding::HangUp, "hang-up"},
    {CheckEnding::EndOfInput, "end-of-input"},        {CheckEnding::Stopped, "stopped"},
};

// Taking the array by reference lets the compiler deduce N, so the loop covers a longer table
// without a separate count.
template <typename Enum, size_t N> QString nameOf(const Named<Enum> (&names)[N], Enum value)
{
    for (const Named<Enum> &entry : names) {
        if (entry.value == value)
            return QLatin1String(entry.name);
    }
    return {};
}

template <typename Enum, size_t N>
std::optional<Enum> valueNamed(const Named<Enum> (&names)[N], const QString &name)
{
    for (const Named<Enum> &entry : names) {
        // The match is exact and case-sensitive: "fit" is found, while "Fit" or an empty string
        // gives nullopt.
        if (name == QLatin1String(entry.name))
            return entry.value;
    }
    return std::nullopt;
}

} // namespace

QString checkResultName(CheckResult result)
{
    return nameOf(resultNames, result);
}

std::optional<CheckResult> checkResultNamed(const QString &name)
{
    return valueNamed(resultNames, name);
}

QString verdictName(Verdict verdict)
{
    return nameOf(verdictNames, verdict);
}

std::optional<Verdict> verdictNamed(const QString &name)
{
    return valueNamed(verdictNames, name);
}

QString answerName(Answer answer)
{
    return nameOf(answerNames, answer);
}

std::optional<Answer> answerNamed(const QString &name)
{
    return valueNamed(answerNames, name);
}

QString checkEndingName(CheckEnding ending)
{
    return nameOf(endingNames, ending);
}

std::optional<CheckEnding> checkEndingNamed(const QString &name)
{
    return valueNamed(endingNames, name);
}

Verdict verdictOf(const QList<CheckResult> &results)
{
    const auto any = [&results](CheckResult result) {
        return std::find(results.cbegin(), results.cend(), result) != results.cend();
    };
    // Without this test an empty list would match none of the checks below and come out as Fit.
    if (results.isEmpty())
        return Verdict::NotChecked;
    // The order decides mixed lists: Fit, NotRun and NotFit give NotFit, while Marginal with
    // NotRun gives NotChecked.
    if (any(CheckResult::NotFit))
        return Verdict::NotFit;
    if (any(CheckResult::NotRun))
        return Verdict::NotChecked;
    if (any(CheckResult::Marginal) || any(CheckResult::NotConfirmed))
        return Verdict::FitWithRemarks;
    // Reached when every result is Fit. A new CheckResult without its own test above would also
    // end here and count as fit.
    return Verdict::Fit;
}

bool isPassing(Verdict verdict)
{
    return verdict == Verdict::Fit || verdict == Verdict::FitWithRemarks;
}
