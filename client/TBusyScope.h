#pragma once

#include "platform/db/DbQuery.h"

// Sets the main window's busy flag for the length of a scope and clears it however the scope
// ends, so that a search or an action that fails does not leave the periodic re-read switched
// off. With a query, its attached views stop following the data for the same time.
class TBusyScope
{
public:
    explicit TBusyScope(bool& busy, DbQuery* query = nullptr)
        : FBusy(busy)
        , FQuery(query)
    {
        FBusy = true;
        if (FQuery)
            FQuery->disableControls();
    }
    ~TBusyScope()
    {
        if (FQuery)
            FQuery->enableControls();
        FBusy = false;
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    bool& FBusy;
    DbQuery* FQuery;
};
