/*
 * Declares a combo box that lists the ports anew whenever it opens.
 */
#ifndef MYCOMBOBOX_H
#define MYCOMBOBOX_H

#include <QComboBox>

class MyCombobox : public QComboBox
{
    Q_OBJECT

public:
    explicit MyCombobox(QWidget *parent = nullptr);

    void showPopup() override;
};

#endif // MYCOMBOBOX_H
