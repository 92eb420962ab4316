#pragma once

#include "framework/app/MessageBox.h"

#include <QList>
#include <QQueue>

// For tests: while it exists, every message box is recorded instead of shown and answered with
// the next queued answer, else with the box's default button (else its first button).
class MessageBoxRecorder final
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void queueAnswer(QMessageBox::StandardButton answer) { FAnswers.enqueue(answer); }

    const QList<MessageBox::Request>& requests() const { return FRequests; }
    // The texts shown so far, in order.
    QStringList texts() const;
    void clear() { FRequests.clear(); }

private:
    QMessageBox::StandardButton answer(const MessageBox::Request& request);

    QList<MessageBox::Request> FRequests;
    QQueue<QMessageBox::StandardButton> FAnswers;
    MessageBox::Responder FPrevious;
};
