#pragma once

#include <functional>

// Runs part of a test as another user, for the rules that only show between two users (a file
// owned by one and read or written by the other). Needs root; CI runs as root.
namespace OtherUser
{

constexpr unsigned NobodyId = 65534;

bool canSwitch();
// Runs body in a child process that has become "nobody"; returns body's result, or -1 when the
// child could not switch or did not end within 30 s (it is then killed).
int runAsNobody(const std::function<int()>& body);

} // namespace OtherUser
