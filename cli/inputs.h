// The files a run checks: files named on the command line as they are, and the scores
// found in named folders and all their subfolders, in name order. What is not a regular
// file comes with its error and is never opened.
#pragma once

#include <string>
#include <vector>

struct Input {
    std::string path;
    std::string error;     // set when the argument cannot give a file to check
    std::string relative;  // its path within the folder it was found in, or its file name
};

// The inputs for the command-line arguments, in argument order. Symbolic links inside
// searched folders are followed only when asked; folders named are always entered.
std::vector<Input> CollectInputs(const std::vector<std::string>& arguments, bool followSymlinks = false);
