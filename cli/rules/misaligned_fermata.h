// The fermatas of a measure that do not hold together: every staff holds, but not until the
// same moment.
#pragma once

#include <set>
#include <vector>

#include "cli/plugin_run.h"
#include "host/model/score_time.h"

// The staves among `staves`, in measures first to last, whose fermata is out of time.
std::vector<Finding> FindMisalignedFermatas(const ScoreTime& time, const std::set<int16_t>& staves,
                                            int firstMeasure, int lastMeasure);
