// The HTML report: one self-contained page that lists each file with its findings, warnings
// and errors and draws each finding's measure, with a measure either side, all staves, the
// staff without a fermata marked. The page loads nothing: the engraving library, the page's
// script and the scores themselves are inside it, so it can be opened offline or sent on.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/report.h"

// True when the tool was built with the engraving library the page needs.
bool HtmlReportAvailable();

// The text the engraving library draws a checked score from: the file's MusicXML, taken out
// of its archive for .mxl; false with a one-line reason when the file cannot be read.
bool ReadScoreToDraw(const std::string& path, std::string& text, std::string& error);

class HtmlReport {
public:
    // `judged`: one excerpt per measure with every judged staff marked in it, the intended
    // ones collapsed; else one excerpt per finding of the command.
    HtmlReport(std::ostream& out, bool judged);

    // Keeps the file's section, and the score's text when it has findings to draw.
    void Add(const FileOutcome& outcome);
    // Writes the whole page, with the summary line at its head.
    void Finish(const std::string& summary, int findings, int intended, int failed);

private:
    // The findings of one file as excerpts, one per finding or per measure.
    std::string FindingsOf(const FileOutcome& outcome, const std::string& file,
                           const std::string& scoreId) const;
    std::string GroupsOf(const FileOutcome& outcome, const std::string& file,
                         const std::string& scoreId) const;

    std::ostream& _out;
    bool _judged = false;
    std::string _sections;                 // files with findings, warnings or errors, in order
    std::string _scores;                   // one data block per score with findings
    std::vector<std::string> _failed;      // the links to files that could not be checked
    std::vector<std::string> _quietFiles;  // checked, nothing to say
    int _fileCount = 0;
    bool _humdrum = false;  // a score to draw is one only the library's Humdrum build reads
};
