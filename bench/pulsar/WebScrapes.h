#pragma once

class Goals;

// The real pulsar program with its web view on, over N answering devices that every pass pings:
// the passes without requests, then the passes while /metrics is fetched every second and the
// status page every fifth; the time to serve each and its bytes, the server's extra peak memory
// and the pass time with the requests against without.
namespace WebScrapes
{

void run(int count, Goals& goals);

} // namespace WebScrapes
