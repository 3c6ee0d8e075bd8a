// A part-wise score's text taken apart at its top level without building its tree, so that a
// large score can be parsed one part at a time: the tree of a whole orchestra's score would
// stand beside the document being built from it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Bytes [begin, end) of a text.
struct TextSpan {
    size_t begin = 0;
    size_t end = 0;
};

struct ScorePieces {
    // Where the first <part> begins: everything before it (the declaration, the root's start
    // tag, the part list and whatever else precedes the music) is read as one piece.
    size_t head = 0;
    std::vector<TextSpan> parts;  // each <part> element, from its start tag to its end tag
    std::string_view rootName;    // "score-partwise"
};

// Finds the pieces of a part-wise score whose top level is plain: UTF-8 without zero bytes,
// no DTD of its own, at least one part, and nothing after the first part but more parts,
// white space and comments. Any other text gives false and is parsed whole. Markup inside a
// part is only followed as far as finding where the part ends: the parse of that piece
// judges it.
bool FindScorePieces(std::string_view text, ScorePieces& pieces);

// Whether reading in these pieces needs less memory than parsing the text whole. Each part is
// first parsed from a copy of its piece, so a part of more than half the text would need
// more: the copy and the part's tree beside the text, against the whole tree beside it.
bool PiecesSaveMemory(const ScorePieces& pieces, size_t textSize);
