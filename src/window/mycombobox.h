#ifndef MYCOMBOBOX_H
#define MYCOMBOBOX_H

#include <QComboBox>

class MyCombobox : public QComboBox
{
    Q_OBJECT

public:
    explicit MyCombobox(QWidget *parent = nullptr);

    void showPopup() override;
    // Probes the ports again and chooses the one to show.
    void refill();
};

#endif // MYCOMBOBOX_H
