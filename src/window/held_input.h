#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class QEvent;

// The operator's input (clicks, keys, the wheel) that comes while the window waits
// for a connect, kept and delivered in order once the handler that connects has
// ended, as a window that waits inside its handler would take it from its queue: a
// click on "Esegui" then runs after the opening, a key lands after it where the
// focus then is. Everything else (painting, a close, a stop signal's wake-up, timers)
// goes on meanwhile. Input that comes after the wait, while some is still kept, waits
// behind it, so that nothing overtakes.
class HeldInput : public QObject {
    Q_OBJECT

public:
    // mayDeliver tells whether the window is at rest: no handler of its runs (a
    // handler's boxes turn the event loop too, and the input kept is not for them).
    explicit HeldInput(std::function<bool()> mayDeliver, QObject* parent = nullptr);
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    // Input is kept from the start of a wait to its end.
    void beginWait();
    void endWait();
    // Asks for the input kept to be delivered from the event loop, once the window
    // is at rest; to be called when a handler ends.
    void deliverLater();
    bool empty() const { return held_.empty(); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private slots:
    void deliver();

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    void watch(bool on);

    std::function<bool()> mayDeliver_;
    std::deque<Held> held_;
    int waits_ = 0;
    bool delivering_ = false;
    bool watching_ = false;
};
