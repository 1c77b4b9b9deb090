#pragma once

class QWidget;
class TerminationSignals;

// A termination signal ends the program as closing the window does. A box open on
// top of the window (an error, the question, the file dialog) is closed first, as
// Escape would close it, so that the close does not wait behind it for an OK; the
// boxes asked for after the signal are not shown (window_dialogs.h).
void closeOnTermination(const TerminationSignals& termination, QWidget& window);

// Only the boxes, where there is no window yet (the start-up failure report).
void closeBoxesOnTermination(const TerminationSignals& termination);
