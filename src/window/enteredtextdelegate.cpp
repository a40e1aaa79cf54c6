/*
 * Gives a line editor a validator when its column has an entered field, and passes the validator's
 * refusals on as the delegate's own signal.
 */
#include "enteredtextdelegate.h"
#include "enteredtextvalidator.h"
#include "luminairetablemodel.h"

#include <QLineEdit>

QWidget *EnteredTextDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto *line = qobject_cast<QLineEdit *>(editor);
    const auto field = LuminaireTableModel::enteredField(index.column());
    if (line && field) {
        // The line editor is the validator's parent, so each editor's validator goes with it.
        auto *validator = new EnteredTextValidator(*field, line);
        connect(validator, &EnteredTextValidator::refused, this, &EnteredTextDelegate::refused);
        line->setValidator(validator);
    }
    return editor;
}
