#ifndef WINDOWMEMORY_H
#define WINDOWMEMORY_H

#include <QSize>
#include <QString>

class QTableView;
class QWidget;

// What a window keeps between runs in the settings: where it stood and how big it was, and how its
// table's columns were set; and that it opens within the screen, whatever the screen's size and
// scale.
class WindowMemory
{
public:
    // The size and place kept under `key`, or `preferred` centred over the parent, in either case
    // within the screen's available area.
    static void restoreGeometry(QWidget *window, const QString &key, const QSize &preferred);
    static void saveGeometry(const QWidget *window, const QString &key);
    // Moved and shrunk, as little as it takes, into the available area of the screen it is on.
    static void fitOnScreen(QWidget *window);

    // The widths of the columns and the order of the rows, each column kept under the name its
    // header gives in nameRole: a column added or moved since keeps its own width.
    static void restoreTable(QTableView *table, const QString &key, int nameRole);
    static void saveTable(const QTableView *table, const QString &key, int nameRole);
};

#endif // WINDOWMEMORY_H
