#pragma once

// How the LastPing cell of a device reads, from its last answer, its last attempt (day counts, 0
// when null) and its ping interval in seconds.
enum class TLastPingState {
    Unmonitored, // interval 0 or less: no ping columns are shown
    Normal, // the last attempt was answered, or the device was never pinged
    Late, // unanswered since at most twice the interval before the last attempt: yellow
    Lost, // unanswered for longer, or never answered: red
};

TLastPingState lastPingState(double lastPing, double pingedAt, int pingInterval);

// Whether a device is down: its LastPing cell is red. The one rule for the server's alerts and the
// client's notices, so that a device never tried (just added or imported) or only late is news to
// neither.
bool IsDown(double lastPing, double pingedAt, int pingInterval);
