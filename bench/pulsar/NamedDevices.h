#pragma once

class Goals;

// Devices named by host names while the name server never answers: a pass over N addresses with
// 20 names among them, inside a network namespace of the benchmark's own whose resolver points at
// a silent name server, against the same pass over the addresses alone.
namespace NamedDevices
{

constexpr int Names = 20;

void run(int count, Goals& goals);

} // namespace NamedDevices
