/*
 * Swaps a recording answerer into MessageBox for the object's lifetime and hands the former one
 * back on destruction, so recorders nest when destroyed in reverse order; every request is kept in
 * order and answered from the queue first.
 */
#include "tests/support/MessageBoxRecorder.h"

MessageBoxRecorder::MessageBoxRecorder()
{
    FPrevious
        = MessageBox::setResponder([this](const MessageBox::Request& request) { return answer(request); });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    MessageBox::setResponder(std::move(FPrevious));
}

QStringList MessageBoxRecorder::texts() const
{
    QStringList texts;
    for (const MessageBox::Request& request : FRequests)
        texts.append(request.text);
    return texts;
}

QMessageBox::StandardButton MessageBoxRecorder::answer(const MessageBox::Request& request)
{
    FRequests.append(request);
    if (!FAnswers.isEmpty())
        return FAnswers.dequeue();
    if (request.defaultButton != QMessageBox::NoButton)
        return request.defaultButton;
    // The lowest flag set is the first standard button.
    const auto buttons = uint(request.buttons);
    // Ok (0x400) | Cancel (0x400000) gives 0x400, Ok; a request with no buttons gives 0, NoButton.
    return QMessageBox::StandardButton(buttons & (~buttons + 1));
}
