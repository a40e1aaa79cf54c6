#include "checksteps.h"
#include "checkplan.h"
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
    bool readable = false;
    const End end = operations.readFirmwareVersion(address, &version, &readable);
    if (end == End::Done) {
        step.version = version;
        step.versionUnreadable = !readable;
    }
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
            // Ended at the question (or before it): not asked, or asked and never answered;
            // the runner says why.
            step.answer = operations.ask(step.question);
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
    // Nothing switched, nothing to put back; a mode of the plan's own is set only in a check that
    // goes on.
    if (!run.maybeSwitched && (step.asFound || operations.stopRequested())) {
        step.untouched = true;
        step.judge();
        operations.reportStep(index, step);
        return;
    }
    std::optional<int> target;
    if (!step.asFound) {
        target = step.mode;
    } else if (run.foundMode) {
        step.foundMode = run.foundMode;
        target = *run.foundMode;
    } else {
        // Where it was cannot be known: the technician, who sees it, says where it belongs; a
        // mode chosen by the tool could be the wrong one.
        operations.log(LogKind::Warning, Texts::Check::modeUnknown());
        target = operations.askFinalMode();
        step.chosen = target.has_value();
    }
    if (target) {
        step.mode = *target;
        // Already there after the last switch: one exchange fewer.
        if (run.currentMode == step.mode && !run.lineFailed) {
            step.modeSet = true;
        } else {
            const End end = operations.setLightState(address, uchar(step.mode));
            step.modeSet = end == End::Done;
            if (end == End::Done)
                run.currentMode = step.mode;
            else if (end == End::Failed)
                run.currentMode.reset();
        }
    }
    step.leftMode = run.currentMode;
    if (!step.modeSet && run.currentMode)
        operations.log(LogKind::Warning, Texts::Check::modeLeftThere(*run.currentMode));
    step.judge();
    operations.reportStep(index, step);
}

} // namespace

void CheckSteps::into(const CheckRecord &check, OperationRunner::Request &request)
{
    auto run = std::make_shared<Run>();
    run->steps = check.steps;
    request.steps.clear();
    request.closing = {};
    for (int index = 0; index < check.steps.size(); ++index) {
        const CheckStep::Kind kind = check.steps.at(index).kind;
        if (kind == CheckStep::Kind::FinalMode) {
            request.closing = [run, index](Operations &operations, uchar address) {
                runFinalMode(operations, address, *run, index);
            };
            continue;
        }
        request.steps.append([run, index, kind](Operations &operations, uchar address) {
            if (run->lineFailed)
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
                break;
            }
        });
    }
}

void CheckSteps::prepare(OperationRunner::Request &request, const CheckPlan &plan,
                         const QString &technician, const std::optional<QString> &place,
                         const std::optional<QString> &note)
{
    request.kind = OperationKind::Check;
    request.readSerialNumberFirst = true;
    CheckRecord check = plan.recordTemplate();
    check.technician = technician;
    if (place)
        check.place = *place;
    if (note)
        check.note = *note;
    into(check, request);
    request.check = check;
}
