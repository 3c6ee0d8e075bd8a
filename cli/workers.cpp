#include "cli/workers.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>
#include <set>
#include <thread>

#include "cli/check.h"
#include "cli/outcome_wire.h"
#include "host/allocation_failures.h"

namespace {

// Moves all the bytes through read or write, going on after interruptions and short
// transfers; false at the end of the stream or on an error.
template <class Byte, class Transfer>
bool TransferAll(int fd, Byte* bytes, size_t size, Transfer transfer) {
    while (size > 0) {
        const ssize_t done = transfer(fd, bytes, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    return TransferAll(fd, static_cast<const uint8_t*>(data), size, write);
}

bool ReadAll(int fd, void* data, size_t size) {
    return TransferAll(fd, static_cast<uint8_t*>(data), size, read);
}

// Files a worker holds at most, the one it is on included. At first two: the next index
// already waits in its pipe while the tool takes in the outcome before it. Once files have
// been checked, enough for QueuedSeconds of work at the pace of the run so far, so that a
// worker on quick files does not wait on a tool that the system has not yet given a turn,
// while one on slow files holds no more than two that another worker could have taken.
constexpr size_t FewestInFlight = 2;
constexpr size_t MostInFlight = 64;
constexpr double QueuedSeconds = 0.05;

// The exit status of a worker that ran out of memory where it could not say so otherwise.
constexpr int OutOfMemoryStatus = 86;

// Sends one outcome, its size first; false when the tool is gone.
bool Send(int results, const FileOutcome& outcome) {
    const std::string bytes = EncodeOutcome(outcome);
    const auto size = static_cast<uint32_t>(bytes.size());
    return WriteAll(results, &size, sizeof size) && WriteAll(results, bytes.data(), size);
}

// A worker's life: read the index of a file, check it, send back its outcome; until the
// tool closes the task pipe. Indices are read one at a time, so the worker is always on the
// oldest file it was sent. Outcomes travel in the form of outcome_wire.h. Memory that runs
// out on a file gives that file its error; where even that cannot be sent, or memory runs
// out where nothing can be caught, the worker ends with a status that says so.
[[noreturn]] void Serve(int tasks, int results, const std::vector<Input>& inputs, const CheckInput& check) {
    static const std::terminate_handler previous = std::set_terminate([] {
        if (TerminatingForLackOfMemory()) _exit(OutOfMemoryStatus);
        previous();
    });
    uint32_t index = 0;
    while (ReadAll(tasks, &index, sizeof index) && index < inputs.size()) {
        bool sent = false;
        try {
            sent = Send(results, check(inputs[index]));
        } catch (const std::bad_alloc&) {
            try {
                sent = Send(results, OutOfMemoryOutcome(inputs[index].path, "check the file"));
            } catch (const std::bad_alloc&) {
                _exit(OutOfMemoryStatus);
            }
        }
        if (!sent) break;
    }
    // Straight out: the tool's buffered output and exit handlers belong to the tool.
    _exit(0);
}

struct Worker {
    pid_t pid = -1;
    int tasks = -1;            // the tool writes file indices here
    int results = -1;          // and reads outcomes here
    std::deque<size_t> files;  // sent and not yet answered, oldest (the one being checked) first
};

void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// How a worker ended: the error of the file it was checking.
std::string Ending(pid_t pid) {
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (ended == pid && WIFEXITED(status) && WEXITSTATUS(status) == OutOfMemoryStatus)
        return NotEnoughMemoryTo("check the file: its worker process ran out");
    std::string how = "it ended";
    if (ended != pid)
        how = "its process was lost";
    else if (WIFSIGNALED(status))
        how =
            "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    else if (WIFEXITED(status))
        how = "it exited with status " + std::to_string(WEXITSTATUS(status));
    return "the worker process checking the file stopped: " + how;
}

class Pool {
public:
    Pool(const std::vector<Input>& inputs, const CheckInput& check) : _inputs(inputs), _check(check) {}
    ~Pool() {
        for (Worker& worker : _workers) Stop(worker);
    }

    // Starts a worker in the slot; false when the system gives no process.
    bool Start(Worker& worker) {
        int tasks[2], results[2];
        if (pipe(tasks) != 0) return false;
        if (pipe(results) != 0) {
            close(tasks[0]);
            close(tasks[1]);
            return false;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            // The other workers' pipes stay with the tool: a worker holding them would keep
            // the tool from seeing another worker's end.
            for (Worker& other : _workers) {
                Close(other.tasks);
                Close(other.results);
            }
            close(tasks[1]);
            close(results[0]);
            Serve(tasks[0], results[1], _inputs, _check);
        }
        close(tasks[0]);
        close(results[1]);
        if (pid < 0) {
            close(tasks[1]);
            close(results[0]);
            return false;
        }
        worker = Worker{pid, tasks[1], results[0], {}};
        return true;
    }

    // Closes the worker's pipes and waits for its end; the description of that end.
    std::string Stop(Worker& worker) {
        if (worker.pid < 0) return "";
        Close(worker.tasks);
        Close(worker.results);
        const std::string ending = Ending(worker.pid);
        worker.pid = -1;
        return ending;
    }

    std::vector<Worker> _workers;

private:
    const std::vector<Input>& _inputs;
    const CheckInput& _check;
};

// A worker died: the outcome of the file it was on is that one error.
FileOutcome Died(const Input& input, const std::string& ending) {
    FileOutcome outcome;
    outcome.file = input.path;
    outcome.errors.push_back(ending);
    return outcome;
}

// Keeps a worker whose task pipe is gone from ending the tool with SIGPIPE; restored after.
class IgnoreBrokenPipes {
public:
    IgnoreBrokenPipes() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &_previous);
    }
    ~IgnoreBrokenPipes() { sigaction(SIGPIPE, &_previous, nullptr); }

private:
    struct sigaction _previous {};
};

// Whether a pipe has something to read (or its writer is gone) now.
bool Readable(int fd) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
}

// Reads one outcome from the worker; none when the worker ended or sent a message cut short.
// An outcome too large for the tool's memory is that error (and the worker's pipe is no
// longer in step: `inStep` is cleared).
std::optional<FileOutcome> Receive(const Worker& worker, const Input& input, bool& inStep) {
    inStep = true;
    uint32_t size = 0;
    if (!ReadAll(worker.results, &size, sizeof size)) return std::nullopt;
    try {
        std::string bytes(size, '\0');
        if (!ReadAll(worker.results, bytes.data(), size)) return std::nullopt;
        // A message cut short (none): the worker is no longer to be trusted.
        return DecodeOutcome(bytes);
    } catch (const std::bad_alloc&) {
        inStep = false;
        return OutOfMemoryOutcome(input.path, "take in the file's outcome from its worker process");
    }
}

}  // namespace

int DefaultJobs() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

void CheckInWorkers(const std::vector<Input>& inputs, int jobs, const CheckInput& check,
                    const std::function<void(const FileOutcome&)>& deliver, const ShowProgressOf& progress,
                    const UndoDeath& undo) {
    IgnoreBrokenPipes ignoreBrokenPipes;
    Pool pool(inputs, check);
    std::vector<std::optional<FileOutcome>> outcomes(inputs.size());
    size_t next = 0, done = 0, delivered = 0, started = 0;
    // Files a dead worker was sent but had not begun: the next to go out, lowest first.
    std::set<size_t> returned;
    auto take = [&]() -> std::optional<size_t> {
        if (!returned.empty()) return returned.extract(returned.begin()).value();
        if (next < inputs.size()) return next++;
        return std::nullopt;
    };
    auto finish = [&](size_t file, FileOutcome outcome) {
        outcomes[file] = std::move(outcome);
        ++done;
        if (progress) progress(done, inputs[started].path);
        for (; delivered < outcomes.size() && outcomes[delivered]; ++delivered) {
            deliver(*outcomes[delivered]);
            outcomes[delivered].reset();
        }
    };

    pool._workers.resize(
        static_cast<size_t>(std::max(1, std::min<int>(jobs, static_cast<int>(inputs.size())))));
    for (Worker& worker : pool._workers) pool.Start(worker);
    const auto begun = std::chrono::steady_clock::now();
    auto inFlight = [&] {
        if (done == 0) return FewestInFlight;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        const double perFile =
            seconds * static_cast<double>(pool._workers.size()) / static_cast<double>(done);
        const double files = perFile > 0 ? QueuedSeconds / perFile : static_cast<double>(MostInFlight);
        return std::clamp(static_cast<size_t>(files), FewestInFlight, MostInFlight);
    };
    // Takes in the oldest outcome of a worker whose pipe has something to read; false when the
    // worker is gone (its files behind are sent out again).
    auto takeOutcome = [&](Worker& worker) {
        const size_t file = worker.files.front();
        worker.files.pop_front();
        bool inStep = true;
        if (std::optional<FileOutcome> outcome = Receive(worker, inputs[file], inStep)) {
            // The worker goes on with the next file it holds.
            if (inStep && !worker.files.empty()) started = worker.files.front();
            finish(file, std::move(*outcome));
            if (inStep) return true;
            // The rest of the message stands in the pipe: the worker is replaced.
            returned.insert(worker.files.begin(), worker.files.end());
            worker.files.clear();
            pool.Stop(worker);
            return false;
        }
        // The worker died on its oldest file; the ones behind it were never begun.
        returned.insert(worker.files.begin(), worker.files.end());
        worker.files.clear();
        const pid_t pid = worker.pid;
        const std::string ending = pool.Stop(worker);
        if (undo) undo(inputs[file], pid);
        finish(file, Died(inputs[file], ending));
        return false;
    };
    while (delivered < inputs.size()) {
        // Every worker is topped up to its window, one file each in turn, so that a short run
        // still spreads over all of them; a worker that cannot take a file is replaced (when
        // it has none in flight) or left for its end to be read below.
        const size_t most = inFlight();
        for (size_t window = 1; window <= most; ++window) {
            for (Worker& worker : pool._workers) {
                if (returned.empty() && next >= inputs.size()) break;
                if (worker.pid < 0 && !pool.Start(worker)) continue;
                if (worker.files.size() >= window) continue;
                const std::optional<size_t> file = take();
                const auto index = static_cast<uint32_t>(*file);
                if (!WriteAll(worker.tasks, &index, sizeof index)) {
                    returned.insert(*file);
                    if (worker.files.empty()) pool.Stop(worker);
                    continue;
                }
                // A worker with nothing to do begins the file at once; the others, in turn.
                if (worker.files.empty()) {
                    started = *file;
                    if (progress) progress(done, inputs[started].path);
                }
                worker.files.push_back(*file);
            }
        }
        std::vector<pollfd> waiting;
        std::vector<Worker*> busy;
        bool full = most > FewestInFlight;
        for (Worker& worker : pool._workers)
            if (worker.pid >= 0 && !worker.files.empty()) {
                waiting.push_back({worker.results, POLLIN, 0});
                busy.push_back(&worker);
                full = full && worker.files.size() >= most;
            }
        if (busy.empty()) {
            // No process can be had: the rest is checked here, one file after another.
            while (const std::optional<size_t> file = take()) finish(*file, check(inputs[*file]));
            continue;
        }
        // Workers with quick files queued for a while need no answer at once: their outcomes
        // are taken in together, and the tool takes fewer turns from them.
        if (full) std::this_thread::sleep_for(std::chrono::duration<double>(QueuedSeconds / 4));
        if (poll(waiting.data(), waiting.size(), -1) < 0) continue;  // interrupted: look again
        for (size_t i = 0; i < busy.size(); ++i) {
            if (waiting[i].revents == 0) continue;
            Worker& worker = *busy[i];
            while (takeOutcome(worker) && !worker.files.empty() && Readable(worker.results)) {
            }
        }
    }
}
