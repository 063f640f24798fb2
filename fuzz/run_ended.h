#pragma once

#include <string>

// How a run ends inside a fuzz target: the harness's run ending throws it
// where the programs end the process, so that one process can run input
// after input.
struct RunEnded {
    int status;          // what the process would have exited with
    std::string message; // what it would have written last to standard error
};
