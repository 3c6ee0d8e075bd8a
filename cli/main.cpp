// holdsync: checks scores with the plug-in's command, as the host runs it.
#include <unistd.h>

#include <exception>
#include <iostream>

#include "cli/holdsync_app.h"
#include "host/allocation_failures.h"

int main(int argc, char** argv) {
    // Memory that runs out where nothing can catch it still ends the run with one line, after
    // what was reported so far.
    static const std::terminate_handler previous = std::set_terminate([] {
        if (!TerminatingForLackOfMemory()) previous();
        std::cout.flush();
        static const char line[] = "holdsync: error: not enough memory to go on\n";
        (void)!write(STDERR_FILENO, line, sizeof line - 1);
        _exit(2);
    });
    return RunHoldsync(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
