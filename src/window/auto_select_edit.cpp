/*
 * Selects an edit box's text on focus, except after a mouse click, window activation or a popup
 * closing.
 */
#include "window/auto_select_edit.h"

#include <QFocusEvent>

void AutoSelectEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
        case Qt::MouseFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;
        default:
            selectAll();
            break;
    }
}
