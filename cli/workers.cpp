#include "cli/workers.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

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

// A worker's life: read the index of a file, check it, send back its outcome; until the
// tool closes the task pipe. Outcomes travel as CBOR, which carries names that are not
// UTF-8 byte for byte.
[[noreturn]] void Serve(int tasks, int results, const std::vector<Input>& inputs, const CheckInput& check) {
    uint32_t index = 0;
    while (ReadAll(tasks, &index, sizeof index) && index < inputs.size()) {
        const std::vector<uint8_t> bytes = nlohmann::json::to_cbor(nlohmann::json(check(inputs[index])));
        const auto size = static_cast<uint32_t>(bytes.size());
        if (!WriteAll(results, &size, sizeof size) || !WriteAll(results, bytes.data(), size)) break;
    }
    // Straight out: the tool's buffered output and exit handlers belong to the tool.
    _exit(0);
}

struct Worker {
    pid_t pid = -1;
    int tasks = -1;    // the tool writes file indices here
    int results = -1;  // and reads outcomes here
    std::optional<size_t> file;
};

void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// How a worker ended, for the error of the file it was checking.
std::string Ending(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return "its process was lost";
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")";
    if (WIFEXITED(status)) return "it exited with status " + std::to_string(WEXITSTATUS(status));
    return "it ended";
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
        worker = Worker{pid, tasks[1], results[0], std::nullopt};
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
    outcome.errors.push_back("the worker process checking the file stopped: " + ending);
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

}  // namespace

int DefaultJobs() {
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return cores > 0 ? static_cast<int>(cores) : 1;
}

void CheckInWorkers(const std::vector<Input>& inputs, int jobs, const CheckInput& check,
                    const std::function<void(const FileOutcome&)>& deliver, const ShowProgressOf& progress) {
    IgnoreBrokenPipes ignoreBrokenPipes;
    Pool pool(inputs, check);
    std::vector<std::optional<FileOutcome>> outcomes(inputs.size());
    size_t next = 0, done = 0, delivered = 0;
    auto finish = [&](size_t file, FileOutcome outcome) {
        outcomes[file] = std::move(outcome);
        ++done;
        if (progress) progress(done, inputs[next == 0 ? 0 : next - 1].path);
        for (; delivered < outcomes.size() && outcomes[delivered]; ++delivered) {
            deliver(*outcomes[delivered]);
            outcomes[delivered].reset();
        }
    };

    pool._workers.resize(
        static_cast<size_t>(std::max(1, std::min<int>(jobs, static_cast<int>(inputs.size())))));
    for (Worker& worker : pool._workers) pool.Start(worker);
    while (delivered < inputs.size()) {
        // Every idle worker takes the next file; a worker that cannot take it is replaced.
        for (Worker& worker : pool._workers) {
            if (next >= inputs.size()) break;
            if (worker.pid < 0 && !pool.Start(worker)) continue;
            if (worker.file) continue;
            const auto index = static_cast<uint32_t>(next);
            if (!WriteAll(worker.tasks, &index, sizeof index)) {
                pool.Stop(worker);
                continue;
            }
            worker.file = next++;
            if (progress) progress(done, inputs[*worker.file].path);
        }
        std::vector<pollfd> waiting;
        std::vector<Worker*> busy;
        for (Worker& worker : pool._workers)
            if (worker.pid >= 0 && worker.file) {
                waiting.push_back({worker.results, POLLIN, 0});
                busy.push_back(&worker);
            }
        if (busy.empty()) {
            // No process can be had: the rest is checked here, one file after another.
            for (; next < inputs.size(); ++next) finish(next, check(inputs[next]));
            continue;
        }
        if (poll(waiting.data(), waiting.size(), -1) < 0) continue;  // interrupted: look again
        for (size_t i = 0; i < busy.size(); ++i) {
            if (waiting[i].revents == 0) continue;
            Worker& worker = *busy[i];
            const size_t file = *worker.file;
            worker.file.reset();
            uint32_t size = 0;
            std::vector<uint8_t> bytes;
            bool received = ReadAll(worker.results, &size, sizeof size);
            if (received) {
                bytes.resize(size);
                received = ReadAll(worker.results, bytes.data(), size);
            }
            std::optional<FileOutcome> outcome;
            if (received) {
                try {
                    outcome = nlohmann::json::from_cbor(bytes).get<FileOutcome>();
                } catch (const nlohmann::json::exception&) {
                    // A message cut short: the worker is no longer to be trusted.
                }
            }
            if (!outcome) outcome = Died(inputs[file], pool.Stop(worker));
            finish(file, std::move(*outcome));
        }
    }
}
