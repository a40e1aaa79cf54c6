#ifndef ENTEREDTEXTDELEGATE_H
#define ENTEREDTEXTDELEGATE_H

#include <QStyledItemDelegate>

// The register window's editors for a place and a note: a text the check refuses is not taken
// on Enter; it stays in the cell as typed while the window says why.
class EnteredTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

signals:
    void refused(const QString &reason) const;
};

#endif // ENTEREDTEXTDELEGATE_H
