#ifndef ELIDEDLABEL_H
#define ELIDEDLABEL_H

#include <QLabel>

// A label beside the status bar's own message: it never takes more than its share of the bar nor
// widens the window, and a text too long for it ends in "…" with the whole of it in the tooltip.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    // The widest it asks to be, in average characters.
    static constexpr int WidestChars = 28;

    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

#endif // ELIDEDLABEL_H
