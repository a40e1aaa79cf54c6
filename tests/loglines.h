#ifndef LOGLINES_H
#define LOGLINES_H

#include "logreader.h"

#include <QList>
#include <QString>

Q_DECLARE_METATYPE(QList<LogLine>)

using Kind = MainWindow::LogKind;
using Lines = QList<LogLine>;

// Log lines the window tests expect, written out as the operator reads them.
inline LogLine line(Kind kind, const QString &text)
{
    return {kind, text, {}};
}

inline const LogLine requestTitle = line(Kind::Title, QStringLiteral("Чтение серийного номера"));
inline const LogLine wiringHint = line(
    Kind::Info,
    QStringLiteral("Проверьте подключение: на линии RS-485 должен быть только один светильник."));
inline const LogLine contact =
    line(Kind::Info, QStringLiteral("Связь со светильником установлена"));
inline const LogLine reset = line(Kind::Info, QStringLiteral("Адрес светильника сброшен"));
inline const LogLine alarmTitle =
    line(Kind::Title, QStringLiteral("Установка режима: Тревога (100%)"));
inline const LogLine alarmSet =
    line(Kind::Success, QStringLiteral("Режим изменён: Выкл → Тревога (100%)"));
inline const LogLine temperatureTitle = line(Kind::Title, QStringLiteral("Измерение температуры"));
inline const LogLine measuring =
    line(Kind::Info, QStringLiteral("Измерение запущено, ожидание результата…"));
inline const LogLine versionTitle = line(Kind::Title, QStringLiteral("Чтение версии прошивки"));

#endif // LOGLINES_H
