// The HTML report: one self-contained page that lists each file with its findings, warnings
// and errors and draws each finding's measure, with a measure either side, all staves, the
// staff without a fermata marked. The page loads nothing: the engraving library, the page's
// script and the excerpts it draws are inside it, so it can be opened offline or sent on. It
// is written as the run goes, a file's section when the file is added, so that a run over a
// large library holds no more than one file's excerpts.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cli/report.h"

// True when the tool was built with the engraving library the page needs.
bool HtmlReportAvailable();

// Why excerpts could not be cut, a line for each reason with the measures it kept from being
// drawn ("measures 3, 7 cannot be drawn: ...").
std::vector<std::string> ExcerptsNotDrawn(const std::vector<ScoreExcerpt>& excerpts);

class HtmlReport {
public:
    // Writes the head of the page. `judged`: one excerpt per measure with every judged staff
    // marked in it, the intended ones collapsed; else one excerpt per finding of the command.
    HtmlReport(std::ostream& out, bool judged);

    // Writes the file's section with the excerpts it draws; a file checked without anything to
    // say is listed, collapsed with the others next to it.
    void Add(const FileOutcome& outcome);
    // Ends the page: the summary (shown at the page's head), and the engraving library and the
    // drawing script when there is something to draw.
    void Finish(const std::string& summary, int findings, int intended, int failed);

private:
    // The findings of one file as excerpts, one per finding or per measure; `drawn` names the
    // excerpt of each measure that has one.
    std::string FindingsOf(const FileOutcome& outcome, const std::string& file,
                           const std::map<int, std::string>& drawn) const;
    std::string GroupsOf(const FileOutcome& outcome, const std::string& file,
                         const std::map<int, std::string>& drawn) const;
    void EndQuietList();

    std::ostream& _out;
    bool _judged = false;
    std::vector<std::string> _failed;  // the links to files that could not be checked
    int _fileCount = 0;
    bool _quietList = false;  // a list of files checked without anything to say is open
    bool _humdrum = false;    // an excerpt to draw is one only the library's Humdrum build reads
};
