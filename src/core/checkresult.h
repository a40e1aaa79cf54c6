#ifndef CHECKRESULT_H
#define CHECKRESULT_H

#include <QList>
#include <QString>

#include <optional>

// What a check of a luminaire finds: each step's result, the verdict on the luminaire, and the
// technician's answer to a question about what the eye sees. The names are what the register keeps
// and talvera-cli's JSON says.
enum class CheckResult { Fit, Marginal, NotFit, NotConfirmed, NotRun };
enum class Verdict { Fit, FitWithRemarks, NotFit, NotChecked };
// NotAsked: the check ended before the question was put; Unanswered: it was put and the check
// ended with nobody answering it (the dialog closed, the terminal gone). Neither is a skip.
enum class Answer { Yes, No, Skip, NotAsked, Unanswered };
// Why a check did not run to its end, when something other than the luminaire or the line ended
// it: the window closed, a stop signal, the question closed unanswered, the terminal hung up or
// its input ended, or any other stop (output lost).
enum class CheckEnding { WindowClosed, Signal, QuestionClosed, HangUp, EndOfInput, Stopped };

QString checkResultName(CheckResult result);
std::optional<CheckResult> checkResultNamed(const QString &name);
QString verdictName(Verdict verdict);
std::optional<Verdict> verdictNamed(const QString &name);
QString answerName(Answer answer);
std::optional<Answer> answerNamed(const QString &name);
QString checkEndingName(CheckEnding ending);
std::optional<CheckEnding> checkEndingNamed(const QString &name);

// Any limit broken or any "no" decides; then a step that could not be completed, since a judgement
// the tool cannot make is never given; then a marginal value or a skipped question. With no step
// at all nothing was judged.
Verdict verdictOf(const QList<CheckResult> &results);
// Fit, with or without remarks: only such a check moves the luminaire's next due date.
bool isPassing(Verdict verdict);

#endif // CHECKRESULT_H
