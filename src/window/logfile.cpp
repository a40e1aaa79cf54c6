#include "logfile.h"
#include "texts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

QString LogFile::plainText(const QTextDocument *log)
{
    // Shown with no-break spaces so that the indents and the gap after the time stay; the
    // text carries plain ones, as talvera-cli prints it.
    QString text;
    for (QTextBlock block = log->begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty())
            text += block.text().replace(QChar::Nbsp, QLatin1Char(' ')) + QLatin1Char('\n');
    }
    return text;
}

QString LogFile::save(const QString &path, const QTextDocument *log, const LogColours &shown)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) {
        const std::unique_ptr<QTextDocument> copy(log->clone());
        // A file is read on a white page, whatever the desktop looked like.
        LogColours::recolour(copy.get(), shown, LogColours::light());
        copy->setMetaInformation(QTextDocument::DocumentTitle,
                                 Texts::Window::logTitle(QDateTime::currentDateTime()));
        bytes = copy->toHtml().toUtf8();
    } else {
        bytes = plainText(log).toUtf8();
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return {};
    return file.errorString();
}
