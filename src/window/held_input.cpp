#include "window/held_input.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

namespace {

// What the operator does with the mouse, the keyboard or a pen. The frame's own
// (moving, resizing, closing the window) is the window manager's and not held.
bool isOperatorInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

bool isKeyboardInput(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
           type == QEvent::ShortcutOverride || type == QEvent::InputMethod;
}

// Where a kept event goes now: a key to the widget that has the focus in the same
// window by then, as the platform would send it; everything else where it was going.
QObject* deliveryTarget(QObject* receiver, QEvent::Type type) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr || !isKeyboardInput(type)) {
        return receiver;
    }
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && focus->window() == widget->window() ? focus : receiver;
}

}  // namespace

HeldInput::HeldInput(std::function<bool()> mayDeliver, QObject* parent)
    : QObject(parent), mayDeliver_(std::move(mayDeliver)) {}

HeldInput::~HeldInput() {
    watch(false);
}

void HeldInput::watch(bool on) {
    if (on == watching_ || QCoreApplication::instance() == nullptr) {
        return;
    }
    if (on) {
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    watching_ = on;
}

void HeldInput::beginWait() {
    ++waits_;
    watch(true);
}

void HeldInput::endWait() {
    if (waits_ > 0) {
        --waits_;
    }
    watch(waits_ > 0 || !held_.empty());
}

void HeldInput::deliverLater() {
    if (!held_.empty()) {
        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
    }
}

bool HeldInput::eventFilter(QObject* receiver, QEvent* event) {
    if (!isOperatorInput(event->type())) {
        return false;
    }
    // While the kept input is delivered, what it gives rise to passes (a window's
    // click becomes its button's); a wait that it starts keeps what comes anew.
    if (waits_ == 0 && (held_.empty() || delivering_)) {
        return false;
    }
    held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

void HeldInput::deliver() {
    // A handler that the delivery started ends inside it: the delivery goes on there.
    if (delivering_ || waits_ > 0 || !mayDeliver_()) {
        return;
    }
    delivering_ = true;
    while (!held_.empty() && waits_ == 0 && mayDeliver_()) {
        Held next = std::move(held_.front());
        held_.pop_front();
        if (next.receiver.isNull()) {
            continue;
        }
        QCoreApplication::sendEvent(deliveryTarget(next.receiver.data(), next.event->type()),
                                    next.event.get());
    }
    delivering_ = false;
    watch(waits_ > 0 || !held_.empty());
}
