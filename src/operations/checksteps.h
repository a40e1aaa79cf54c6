#ifndef CHECKSTEPS_H
#define CHECKSTEPS_H

#include "checkrecord.h"
#include "operationrunner.h"

#include <QList>
#include <QString>

#include <optional>

class CheckPlan;

// A check's plan as steps the runner runs at the work address, under its one assignment: each
// step does its exchanges, judges what it found against its limits and reports the result. After
// a step that got no valid answer, the steps that judge the luminaire are left not run (each would
// only wait out the line again); the luminaire's mode is still put back if the check switched it,
// after a stop too.
class CheckSteps
{
public:
    // check: the check as it starts, its steps with their limits (CheckPlan::recordTemplate()).
    // Sets the request's steps, and as its closing step the final mode, which runs however the
    // others ended.
    static void into(const CheckRecord &check, OperationRunner::Request &request);
    // Makes the request a check of the luminaire on the line by this plan, for the window and for
    // talvera-cli alike: its serial number read first, the record to fill with who checks it and,
    // when given, where it hangs, and the plan's steps with their limits.
    static void prepare(OperationRunner::Request &request, const CheckPlan &plan,
                        const QString &technician, const std::optional<QString> &place = {},
                        const std::optional<QString> &note = {});
};

#endif // CHECKSTEPS_H
