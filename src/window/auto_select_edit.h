#pragma once

#include <QLineEdit>

// An edit box whose whole text is selected whenever it takes the focus other than by
// a mouse click (or by its window becoming active again).
class AutoSelectEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
};
