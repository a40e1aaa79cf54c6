#ifndef CHECKSTEPS_H
#define CHECKSTEPS_H

#include "checkrecord.h"
#include "operationrunner.h"

#include <QList>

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
};

#endif // CHECKSTEPS_H
