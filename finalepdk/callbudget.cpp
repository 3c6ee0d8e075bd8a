/*
 * Budgets nest as a stack through gOpenBudget, so they must end in reverse order of opening.
 */
#include "finalepdk/callbudget.h"

namespace {

HostCallBudget* gOpenBudget = nullptr;

}  // namespace

HostCallBudget::HostCallBudget(uint64_t calls) : _ceiling(calls), _previous(gOpenBudget) {
    gOpenBudget = this;
}

HostCallBudget::~HostCallBudget() { gOpenBudget = _previous; }

void SpendHostCall() {
    if (!gOpenBudget) return;
    // With a ceiling of 3, three calls pass and the fourth throws.
    if (gOpenBudget->_spent >= gOpenBudget->_ceiling) throw HostCallBudgetSpent();
    ++gOpenBudget->_spent;
}
