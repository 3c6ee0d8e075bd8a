// Checking files where there are no processes to start (the tool inside the web page): every
// file is checked here, one after another, with the same hand-over as the workers'.
#include "cli/workers.h"

int DefaultJobs() { return 1; }

void CheckInWorkers(const std::vector<Input>& inputs, int /*jobs*/, const CheckInput& check,
                    const std::function<void(const FileOutcome&)>& deliver, const ShowProgressOf& progress,
                    const UndoDeath& /*undo: no worker here can die apart from the run*/) {
    for (size_t index = 0; index < inputs.size(); ++index) {
        if (progress) progress(index, inputs[index].path);
        const FileOutcome outcome = check(inputs[index]);
        if (progress) progress(index + 1, inputs[index].path);
        deliver(outcome);
    }
}
