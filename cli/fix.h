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
#include "cli/score_formats.h"
#include "host/model/score_time.h"

// NAME.fixed.EXT beside the input, or under `outputDir` at the input's relative path.
std::string CorrectedCopyPath(const Input& input, const std::string& outputDir);

class ScoreFixer {
public:
    // `inputs` are all the files of the run: no copy may take the place of one of them, nor
    // of another input's copy.
    ScoreFixer(const std::string& outputDir, const ImportOptions& import, const std::vector<Input>& inputs,
               DocumentCheck check);

    // Checks the input; when it has findings, writes its corrected copy and checks that.
    void Fix(const Input& input, FileOutcome& outcome) const;
    // Removes what the process `writer`, which died fixing the input, left of its copy.
    void RemoveLeftovers(const Input& input, int writer) const;

private:
    // Why a finding was not written, by measure and staff.
    using Unplaced = std::map<std::pair<int, int>, std::string>;
    enum class Correction { Failed, Unchanged, Changed };

    Correction Correct(const ScoreFormat& format, const std::string& bytes, const ScoreTime& time,
                       const HostDocument& document, const std::vector<Finding>& findings,
                       std::string& corrected, Unplaced& unplaced, std::string& error) const;
    bool MayWrite(const Input& input, const std::string& copy, std::string& error) const;
    void Recheck(const ScoreFormat& format, const std::vector<Finding>& findings, const Unplaced& unplaced,
                 FixOutcome& fix) const;

    std::string _outputDir;
    ImportOptions _import;
    DocumentCheck _check;
    bool _excerpts = false;                          // cut for the HTML report
    std::set<std::string> _inputs;                   // where the inputs stand, resolved
    std::map<std::string, std::string> _copyOwners;  // each copy's path, resolved, to its input
};
