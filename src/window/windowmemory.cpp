/*
 * Writes window geometry and table layout to QSettings under names built from the caller's key,
 * and puts them back. Restored and default geometry alike pass through fitOnScreen(), which limits
 * size first and position second, as the position depends on the final size. Table columns are
 * matched by the name the model gives them, so the model must be set before a table is saved or
 * restored.
 */
#include "windowmemory.h"
#include "settingstable.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

QString entry(const QString &key, const char *what)
{
    return SettingsTable::windowEntry(key, what);
}

// A window with a parent goes by the parent's screen. Otherwise its centre decides, and when that
// lies on no screen, as after a monitor is unplugged, the primary screen serves; the result can
// still be null.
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
    // Kept data that Qt cannot use is treated like none at all.
    if (kept.isEmpty() || !window->restoreGeometry(kept)) {
        window->resize(preferred);
        if (const QWidget *parent = window->parentWidget()) {
            // Over a parent frame of 1000 by 800 at 0,0, a window of 400 by 300 lands at 300,250.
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
    // The frame is known once the window has a native one; a window's position is its frame's.
    const QWindow *native = window->windowHandle();
    // Before a native window exists the margins count as zero, and only the contents are fitted.
    const QMargins frame = native ? native->frameMargins() : QMargins();
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom());
    // The minimum size has the last word, so the window can stay larger than the room.
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    const QSize outer = size.grownBy(frame);
    // The outer std::max keeps the upper bound from falling below the lower one, which std::clamp
    // does not allow. With 1920 available from 0 and an outer width of 800, x = 1500 becomes 1120;
    // with 1024 available and 1100 needed, the bound of -76 is raised to 0 and the window starts
    // at the left edge.
    const QPoint at(std::clamp(window->x(), available.left(),
                               std::max(available.left(),
                                        available.left() + available.width() - outer.width())),
                    std::clamp(window->y(), available.top(),
                               std::max(available.top(),
                                        available.top() + available.height() - outer.height())));
    // A window already within the screen stays exactly where it is: moving it to where it stands
    // shifts it by its frame on some platforms, a little further at every opening.
    if (size != window->size())
        window->resize(size);
    if (at != window->pos())
        window->move(at);
}

void WindowMemory::restoreTable(QTableView *table, const QString &key, int nameRole)
{
    const QSettings settings;
    const QVariantMap widths = settings.value(entry(key, "columns")).toMap();
    const QString sortedBy = settings.value(entry(key, "sortedBy")).toString();
    const QAbstractItemModel *model = table->model();
    QHeaderView *header = table->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        const QString name = model->headerData(column, Qt::Horizontal, nameRole).toString();
        // A column with no kept width reads as 0 and keeps the width it has.
        const int width = widths.value(name).toInt();
        if (width > 0)
            table->setColumnWidth(column, width);
        // The check for empty keeps a nameless column from matching when no sort was kept. A
        // missing sort order reads as 0, ascending.
        if (!sortedBy.isEmpty() && name == sortedBy)
            table->sortByColumn(column,
                                Qt::SortOrder(settings.value(entry(key, "sortOrder")).toInt()));
    }
}

void WindowMemory::saveTable(const QTableView *table, const QString &key, int nameRole)
{
    QSettings settings;
    const QAbstractItemModel *model = table->model();
    const QHeaderView *header = table->horizontalHeader();
    QVariantMap widths;
    // Names must differ within a table: of two columns with one name, the later width replaces the
    // earlier.
    for (int column = 0; column < header->count(); ++column)
        widths.insert(model->headerData(column, Qt::Horizontal, nameRole).toString(),
                      header->sectionSize(column));
    settings.setValue(entry(key, "columns"), widths);
    // If the model gives no name for the sorted section, an empty text is kept and restoreTable()
    // sorts nothing.
    settings.setValue(
        entry(key, "sortedBy"),
        model->headerData(header->sortIndicatorSection(), Qt::Horizontal, nameRole).toString());
    settings.setValue(entry(key, "sortOrder"), int(header->sortIndicatorOrder()));
    // Kept by place in the row by earlier versions, whose columns stood in another order.
    settings.remove(entry(key, "columnWidths"));
    settings.remove(entry(key, "sortColumn"));
}
