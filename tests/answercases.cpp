#include "answercases.h"

#include "loglines.h"
#include "serial.h"

namespace AnswerCases {

namespace {

constexpr int AddressCommand = Serial::SetAddress;
constexpr int ModeCommand = Serial::SetLightState;
constexpr int VersionCommand = Serial::ReadFirmwareVersion;

// A luminaire that starts its answer 50 ms after the tool has stopped listening for it: all of
// it lands past that window however the adapter's timer falls and however late the tool opened
// the window, and well inside the next one.
constexpr int PastTheWindowMs = Serial::ResponseWindowMs + Serial::ListenOnMs + 50;
constexpr int UsbLatencyTimerMs = 16;

} // namespace

const QList<Case> &cases()
{
    const Fault ok;
    const Fault lost = Fault::dropRequest();
    const LogLine alarmWithoutPrevious =
        line(Kind::Success, Expected::modeSet + Expected::lightAlarm);
    const LogLine noContact = line(Kind::Error, Expected::noContact + Expected::noAnswer);
    const LogLine resetFailed = line(Kind::Warning, Expected::resetFailed + Expected::noAnswer);
    const QJsonValue unknown(QJsonValue::Null);
    const QJsonValue wasOff(int(Serial::LightOff));
    const quint8 off = Serial::LightOff;
    const quint8 alarm = Serial::LightAlarm;
    const quint8 work = Serial::WorkAddress;
    const quint8 home = Serial::DefaultAddress;
    const QList<Operation> justAlarm{Operation::Alarm};

    static const QList<Case> all{
        {"clean line",
         justAlarm,
         off,
         0,
         0,
         {},
         {alarmTitle, contact, alarmSet, reset},
         {{AddressCommand, 2}, {ModeCommand, 1}},
         {wasOff},
         alarm,
         home},
        // The repeat's answer names alarm as the previous mode: whether the luminaire was there
        // already or the lost first request put it there, the tool cannot know.
        {"mode answer lost after the luminaire switched",
         justAlarm,
         off,
         0,
         0,
         {ok, Fault::dropReply()},
         {alarmTitle, contact, alarmWithoutPrevious, reset},
         {{AddressCommand, 2}, {ModeCommand, 2}},
         {unknown},
         alarm,
         home},
        {"mode request lost before the luminaire",
         justAlarm,
         off,
         0,
         0,
         {ok, lost},
         {alarmTitle, contact, alarmSet, reset},
         {{AddressCommand, 2}, {ModeCommand, 2}},
         {wasOff},
         alarm,
         home},
        // Sent at once, the repeat would collide with the rest of the garbled answer and be lost.
        {"luminaire still sending when the repeat is due",
         justAlarm,
         off,
         0,
         0,
         {Fault::stillSending()},
         {alarmTitle, contact, alarmSet, reset},
         {{AddressCommand, 3}, {ModeCommand, 1}},
         {wasOff},
         alarm,
         home},
        // Every request goes out twice: its answer lands in the repeat's window, and the repeat's
        // own answer, past that window, is dropped before the next request.
        {"every answer past its window, two operations",
         {Operation::Alarm, Operation::Version},
         alarm,
         PastTheWindowMs,
         UsbLatencyTimerMs,
         {},
         {alarmTitle, contact, alarmWithoutPrevious, reset, versionTitle, contact, versionRead,
          reset},
         {{AddressCommand, 8}, {ModeCommand, 2}, {VersionCommand, 2}},
         {unknown},
         alarm,
         home},
        // The assignment's last answer comes after its window, while the reset's first request
        // is lost: only the reset's own answer may confirm it.
        {"late answer to a failed assignment, reset lost once",
         justAlarm,
         off,
         PastTheWindowMs,
         UsbLatencyTimerMs,
         {lost, lost, ok, lost},
         {alarmTitle, noContact, reset},
         {{AddressCommand, 6}},
         {},
         off,
         home},
        {"late answer to a failed assignment, reset never heard",
         justAlarm,
         off,
         PastTheWindowMs,
         UsbLatencyTimerMs,
         {lost, lost, ok, lost, lost, lost},
         {alarmTitle, noContact, resetFailed},
         {{AddressCommand, 6}},
         {},
         off,
         work},
    };
    return all;
}

void setUp(const Case &c, SimDevice &device)
{
    device.modifyLuminaire([&c](Luminaire &l) { l.setLightMode(c.modeBefore); });
    device.setBaudRate(9600);
    device.setReplyLatency(c.replyLatencyMs);
    device.setLatencyTimer(c.latencyTimerMs);
    device.enqueue(c.faults);
}

QMap<int, int> requestsOnTheWire(const SimDevice &device)
{
    QMap<int, int> counts;
    for (const RequestFrame &frame : device.receivedFrames())
        ++counts[frame.command];
    return counts;
}

} // namespace AnswerCases
