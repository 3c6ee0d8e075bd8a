// `holdsync --fix`: for each score with findings, a corrected copy NAME.fixed.EXT with the
// missing fermatas written in, beside it or under an output folder; the input is never
// modified, and the copy is imported and checked again in the same run.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/check.h"
#include "cli/inputs.h"

// NAME.fixed.EXT beside the input, or under `outputDir` at the input's relative path.
std::string CorrectedCopyPath(const Input& input, const std::string& outputDir);

class ScoreFixer {
public:
    // `inputs` are all the files of the run: no copy may take the place of one of them, nor
    // of another input's copy.
    ScoreFixer(const std::string& outputDir, const MusicXmlOptions& import, const std::vector<Input>& inputs,
               DocumentCheck check);

    // Checks the input; when it has findings, writes its corrected copy and checks that.
    void Fix(const Input& input, FileOutcome& outcome) const;
    // Removes what the process `writer`, which died fixing the input, left of its copy.
    void RemoveLeftovers(const Input& input, int writer) const;

private:
    bool Correct(const std::string& bytes, const MusicXmlSourceMap& map, const HostDocument& document,
                 const std::vector<Finding>& findings, std::string& corrected,
                 std::map<std::pair<int, int>, std::string>& unplaced, std::string& error) const;
    bool MayWrite(const Input& input, const std::string& copy, std::string& error) const;
    void Recheck(const std::vector<Finding>& findings,
                 const std::map<std::pair<int, int>, std::string>& unplaced, FixOutcome& fix) const;

    std::string _outputDir;
    MusicXmlOptions _import;
    DocumentCheck _check;
    std::set<std::string> _inputs;                   // where the inputs stand, resolved
    std::map<std::string, std::string> _copyOwners;  // each copy's path, resolved, to its input
};
