#pragma once

#include <utility>

// Sets a flag for the length of a scope and gives it back its earlier value however the scope
// ends, an exception included: a flag that says "the dialog is filling its own fields" must never
// stay set after a failed fill.
class FlagScope
{
public:
    explicit FlagScope(bool& flag)
        : FFlag(flag)
        , FEarlier(std::exchange(flag, true))
    {
    }
    ~FlagScope() { FFlag = FEarlier; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& FFlag;
    bool FEarlier;
};
