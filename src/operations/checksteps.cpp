#include "checksteps.h"
#include "operations.h"
#include "texts.h"

#include <memory>

namespace {

using End = Operations::StepEnd;

// What the steps of one check share while it runs.
struct Run
{
    QList<CheckStep> steps;
    // A step got no valid answer: the line or the luminaire is gone for now.
    bool lineFailed = false;
    // A switch may have changed the mode: one answered, or one that may have been carried out
    // though its answer never came.
    bool maybeSwitched = false;
    // The mode the first switch reported the luminaire was in; none when no answer told it.
    std::optional<int> foundMode;
    // The mode the last switch left it in; none after one whose answer never came.
    std::optional<int> currentMode;
};

void runFirmware(Operations &operations, uchar address, Run &run, int index)
{
    CheckStep &step = run.steps[index];
    QString version;
    const End end = operations.readFirmwareVersion(address, &version);
    if (end == End::Done)
        step.version = version;
    step.versionUnsupported = end == End::Unsupported;
    run.lineFailed = end == End::Failed;
    if (end == End::Stopped)
        return;
    step.judge();
    operations.reportStep(index, step);
}

void runTemperature(Operations &operations, uchar address, Run &run, int index)
{
    CheckStep &step = run.steps[index];
    double celsius = 0;
    const End end = operations.measureTemperature(address, &celsius);
    if (end == End::Done)
        step.celsius = celsius;
    run.lineFailed = end == End::Failed;
    if (end == End::Stopped)
        return;
    step.judge();
    operations.reportStep(index, step);
}

void runMode(Operations &operations, uchar address, Run &run, int index)
{
    CheckStep &step = run.steps[index];
    int previous = Operations::UnknownMode;
    const End end = operations.setLightState(address, uchar(step.mode), &previous);
    if (end == End::Done) {
        // The mode found is what the first switch reports, while no earlier one can have
        // changed it; a refused switch never does.
        if (!run.maybeSwitched && previous != Operations::UnknownMode)
            run.foundMode = previous;
        run.maybeSwitched = true;
        run.currentMode = step.mode;
        step.modeSet = true;
        if (!step.question.isEmpty()) {
            const Answer answer = operations.ask(step.question);
            if (operations.stopRequested())
                return;
            step.answer = answer;
        }
    } else if (end == End::Failed) {
        run.maybeSwitched = true;
        run.currentMode.reset();
        run.lineFailed = true;
    }
    step.judge();
    operations.reportStep(index, step);
}

void runFinalMode(Operations &operations, uchar address, Run &run, int index)
{
    CheckStep &step = run.steps[index];
    // The line failed before anything was switched: the luminaire is as it was.
    if (run.lineFailed && !run.maybeSwitched)
        return;
    if (step.asFound) {
        // Nothing switched, nothing to put back.
        if (!run.maybeSwitched)
            return;
        step.foundMode = run.foundMode;
        if (!run.foundMode) {
            // Where it was cannot be known: it stays where the check left it, for the technician
            // to look at, rather than in a mode chosen at random.
            // Nor where it is, after a switch whose answer never came: not done.
            if (run.currentMode) {
                step.mode = *run.currentMode;
                operations.log(LogKind::Warning, Texts::Check::modeUnknownLeft(step.mode));
                step.judge();
            }
            operations.reportStep(index, step);
            return;
        }
        step.mode = *run.foundMode;
    }
    // Already there after the last switch: one exchange fewer.
    if (run.currentMode == step.mode && !run.lineFailed) {
        step.modeSet = true;
    } else {
        const End end = operations.setLightState(address, uchar(step.mode));
        step.modeSet = end == End::Done;
        if (end == End::Stopped)
            return;
    }
    step.judge();
    operations.reportStep(index, step);
}

} // namespace

QList<OperationRunner::Step> CheckSteps::of(const CheckRecord &check)
{
    auto run = std::make_shared<Run>();
    run->steps = check.steps;
    QList<OperationRunner::Step> steps;
    for (int index = 0; index < check.steps.size(); ++index) {
        const CheckStep::Kind kind = check.steps.at(index).kind;
        steps.append([run, index, kind](Operations &operations, uchar address) {
            // The final mode is still set after a failed step, if the check switched it.
            if (run->lineFailed && kind != CheckStep::Kind::FinalMode)
                return;
            switch (kind) {
            case CheckStep::Kind::Firmware:
                runFirmware(operations, address, *run, index);
                break;
            case CheckStep::Kind::Temperature:
                runTemperature(operations, address, *run, index);
                break;
            case CheckStep::Kind::Mode:
                runMode(operations, address, *run, index);
                break;
            case CheckStep::Kind::FinalMode:
                runFinalMode(operations, address, *run, index);
                break;
            }
        });
    }
    return steps;
}
