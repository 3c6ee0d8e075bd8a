// Checking files in worker processes. The plug-in binds the host's functions and keeps its
// state per process, so each worker is a process of its own (a fork of the tool) with its
// own plug-in; outcomes come back serialized and are handed on in the order of the files.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/inputs.h"
#include "cli/report.h"

// Checks one input; runs inside a worker.
using CheckInput = std::function<FileOutcome(const Input&)>;
// Told of every file started and finished: files finished so far (by all workers), and the
// file most recently started.
using ShowProgressOf = std::function<void(size_t done, const std::string& file)>;

// Told of a file a worker died on, with the worker's process id, once the worker is gone:
// what it left half done of the file can be undone.
using UndoDeath = std::function<void(const Input& input, int worker)>;

// One worker process per core.
int DefaultJobs();

// Checks every input in at most `jobs` worker processes and hands each outcome to `deliver`
// in input order. A worker that dies on a file gives that file one error and is replaced;
// the run goes on. When no worker can be started, the files are checked here.
void CheckInWorkers(const std::vector<Input>& inputs, int jobs, const CheckInput& check,
                    const std::function<void(const FileOutcome&)>& deliver, const ShowProgressOf& progress,
                    const UndoDeath& undo = {});
