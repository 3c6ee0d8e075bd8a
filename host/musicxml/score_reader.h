// Turns a parsed MusicXML score into the host's document: staves, measures, measure
// number regions, and the music of every part.
#pragma once

#include <pugixml.hpp>
#include <string>

#include "host/musicxml/musicxml.h"
#include "host/musicxml/score_pieces.h"

// Builds the document from the score's root element (score-partwise or score-timewise);
// false with result.error set when the score cannot be taken. With `releaseAsRead`, each
// measure's element is removed from the tree once read.
bool ReadMusicXmlScore(pugi::xml_node root, HostDocument& document, const ImportOptions& options,
                       ScoreImport& result, bool releaseAsRead = false);

enum class PiecesRead {
    Read,    // the document is built
    Failed,  // it is not; result.error says why
    Whole,   // a piece would not parse alone: the score is to be parsed whole, which finds out
             // why (nothing has been built, and the text is untouched)
};

// The same for a part-wise score in the pieces of its text: the part list comes from the head,
// and each part is parsed from its piece first from a copy, to learn its staves and measures,
// then in the text's own bytes for its music, its tree given back before the next part's.
// The text is taken apart by that second parse.
PiecesRead ReadMusicXmlScoreInPieces(std::string& text, const ScorePieces& pieces, HostDocument& document,
                                     const ImportOptions& options, ScoreImport& result);
