#ifndef LINETEXTS_H
#define LINETEXTS_H

#include <QString>
#include <QStringList>

// The reasons the window gives for a failed exchange, written out as the operator reads them.
namespace LineTexts {

inline QString statusText(int status)
{
    static const char *const texts[] = {"",
                                        "неверная длина",
                                        "команда зарезервирована",
                                        "команда не поддерживается",
                                        "устройство не обнаружено",
                                        "отсутствует регистр с указанным адресом",
                                        "недопустимое значение в запросе",
                                        "запрос принят, требуется время на обработку",
                                        "устройство занято",
                                        "ошибка чтения/записи",
                                        "ошибка синтаксиса",
                                        "несовпадение адреса регистра",
                                        "несовпадение данных",
                                        "запрос превышает размер буфера",
                                        "ответ превышает размер буфера",
                                        "ошибка назначения адресов"};
    if (status >= 1 && status <= 15)
        return QString::fromUtf8(texts[status]);
    return QStringLiteral("неизвестная ошибка (код %1)").arg(status);
}

inline const QString noAnswer = QStringLiteral("устройство не отвечает");
inline const QString unreadable = QStringLiteral("получен некорректный ответ");
inline const QString checksum = QStringLiteral("ошибка контрольной суммы (помехи на линии)");
inline const QString writeFailed = QStringLiteral("не удалось передать данные в порт");
inline const QString deviceError = QStringLiteral("устройство сообщило об ошибке: ");

inline bool isReason(const QString &text)
{
    if (text == noAnswer || text == unreadable || text == checksum || text == writeFailed)
        return true;
    if (!text.startsWith(deviceError))
        return false;
    const QString status = text.mid(deviceError.size());
    for (int i = 1; i <= 15; ++i) {
        if (status == statusText(i))
            return true;
    }
    return false;
}

} // namespace LineTexts

#endif // LINETEXTS_H
