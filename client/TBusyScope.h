#pragma once

#include "client/RefreshCycle.h"
#include "platform/db/DbQuery.h"

// Sets the main window's busy flag for the length of a scope and clears it however the scope
// ends, so that a search or an action that fails does not leave the periodic re-read switched
// off. With a query, its attached views stop following the data for the same time.
class TBusyScope
{
public:
    explicit TBusyScope(RefreshCycle& cycle, DbQuery* query = nullptr)
        : FCycle(cycle)
        , FQuery(query)
    {
        FCycle.setBusy(true);
        if (FQuery)
            FQuery->disableControls();
    }
    ~TBusyScope()
    {
        if (FQuery)
            FQuery->enableControls();
        FCycle.setBusy(false);
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    RefreshCycle& FCycle;
    DbQuery* FQuery;
};
