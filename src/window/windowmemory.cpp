#include "windowmemory.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QVariantList>
#include <QWidget>

#include <algorithm>

namespace {

QString entry(const QString &key, const char *what)
{
    return key + QLatin1Char('/') + QLatin1String(what);
}

QScreen *screenOf(const QWidget *window)
{
    if (const QWidget *parent = window->parentWidget())
        return parent->screen();
    QScreen *screen = QGuiApplication::screenAt(window->geometry().center());
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

void WindowMemory::restoreGeometry(QWidget *window, const QString &key, const QSize &preferred)
{
    const QByteArray kept = QSettings().value(entry(key, "geometry")).toByteArray();
    if (kept.isEmpty() || !window->restoreGeometry(kept)) {
        window->resize(preferred);
        if (const QWidget *parent = window->parentWidget()) {
            QRect placed(QPoint(), window->size());
            placed.moveCenter(parent->frameGeometry().center());
            window->move(placed.topLeft());
        }
    }
    fitOnScreen(window);
}

void WindowMemory::saveGeometry(const QWidget *window, const QString &key)
{
    QSettings().setValue(entry(key, "geometry"), window->saveGeometry());
}

void WindowMemory::fitOnScreen(QWidget *window)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame is not known before the window is shown; room is left for a title bar.
    const QMargins frame =
        window->isVisible()
            ? QMargins(window->geometry().left() - window->frameGeometry().left(),
                       window->geometry().top() - window->frameGeometry().top(),
                       window->frameGeometry().right() - window->geometry().right(),
                       window->frameGeometry().bottom() - window->geometry().bottom())
            : QMargins(0, 0, 0, 0);
    const QRect room = available.marginsRemoved(frame);
    const QSize size(std::min(window->width(), room.width()),
                     std::min(window->height(), room.height()));
    window->resize(size.expandedTo(window->minimumSize()));
    QPoint at = window->pos();
    at.setX(
        std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    at.setY(
        std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    window->move(at);
}

void WindowMemory::restoreTable(QTableView *table, const QString &key)
{
    const QSettings settings;
    const QVariantList widths = settings.value(entry(key, "columnWidths")).toList();
    QHeaderView *header = table->horizontalHeader();
    for (int column = 0; column < std::min(int(widths.size()), header->count()); ++column) {
        const int width = widths.at(column).toInt();
        if (width > 0)
            table->setColumnWidth(column, width);
    }
    const int sortColumn = settings.value(entry(key, "sortColumn"), -1).toInt();
    if (sortColumn >= 0 && sortColumn < header->count())
        table->sortByColumn(sortColumn,
                            Qt::SortOrder(settings.value(entry(key, "sortOrder")).toInt()));
}

void WindowMemory::saveTable(const QTableView *table, const QString &key)
{
    QSettings settings;
    const QHeaderView *header = table->horizontalHeader();
    QVariantList widths;
    for (int column = 0; column < header->count(); ++column)
        widths.append(header->sectionSize(column));
    settings.setValue(entry(key, "columnWidths"), widths);
    settings.setValue(entry(key, "sortColumn"), header->sortIndicatorSection());
    settings.setValue(entry(key, "sortOrder"), int(header->sortIndicatorOrder()));
}
