// The bound on the host calls of one command. The host runs the command inside its own call,
// its window frozen until the command returns: a host that answers without end (a record under
// every key, walks within walks, each walk bounded) would keep it there for hours. Every call
// to the host through a wrapper spends one call of the budget that is open; the call beyond
// it is not made, and HostCallBudgetSpent is thrown instead, which ends the command as any
// failure inside a host call does. Giving frames back (FX_FreeTGF) spends nothing and is
// never refused, so that a command cut short still frees what it loaded. Without an open
// budget, calls are not bounded.
#pragma once

#include <cstdint>

// Thrown by a host call beyond the open budget.
struct HostCallBudgetSpent {};

class HostCallBudget {
public:
    // Opens a budget of `calls` host calls for as long as the object lives; the budget open
    // before it is open again after it.
    explicit HostCallBudget(uint64_t calls);
    ~HostCallBudget();
    HostCallBudget(const HostCallBudget&) = delete;
    HostCallBudget& operator=(const HostCallBudget&) = delete;

    // The calls made under this budget so far.
    uint64_t GetSpent() const { return _spent; }

private:
    friend void SpendHostCall();

    uint64_t _ceiling;
    uint64_t _spent = 0;
    HostCallBudget* _previous;
};

// Spends one call of the open budget; throws HostCallBudgetSpent when none is left. Every
// wrapper's binding calls it before the host function is called (binding.h).
void SpendHostCall();
