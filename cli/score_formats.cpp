/*
 * Lists the formats the tool reads and corrects, and finds a file's format by its name. Each
 * ScoreFormat ties together one format's import, text extraction and replacement, fermata writing
 * and excerpt cutting. For MusicXML, a zip archive's score entry is taken out for editing and put
 * back by the same entry name; plain formats pass their bytes through unchanged. The name lookups
 * lower-case the path and match it against the extensions in list order.
 */
#include "cli/score_formats.h"

#include "host/kern/kern.h"
#include "host/kern/kern_excerpt.h"
#include "host/kern/kern_token.h"
#include "host/mei/mei.h"
#include "host/mei/mei_excerpt.h"
#include "host/mei/mei_fermata.h"
#include "host/musicxml/fermata_markup.h"
#include "host/musicxml/musicxml.h"
#include "host/musicxml/musicxml_excerpt.h"
#include "host/musicxml/mxl.h"
#include "host/musicxml/mxl_rewrite.h"

namespace {

// Only ASCII letters are lowered; every other byte passes unchanged.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The size check comes first, so the offset given to compare never underflows.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A compressed MusicXML file is an archive whose score is one of its entries.
bool MusicXmlText(const std::string& bytes, const ImportLimits& limits, std::string& text, std::string& entry,
                  std::string& error) {
    entry.clear();
    // The bytes, not the extension, decide whether the file is an archive. Zip content is read as
    // an archive even under an .xml name.
    if (!LooksLikeZip(bytes)) {
        text = bytes;
        return true;
    }
    return ExtractMxlScore(bytes, limits, text, entry, error);
}

bool MusicXmlWithText(const std::string& bytes, const std::string& entry, const std::string& text,
                      std::string& result, std::string& error) {
    // An empty entry means the file was the score text itself, so the new text becomes the whole
    // file.
    if (entry.empty()) {
        result = text;
        return true;
    }
    return ReplaceMxlEntry(bytes, entry, text, result, error);
}

// A format that writes a fermata as one insertion at the entry's place in the text.
template <std::optional<TextInsertion> (*Insertion)(std::string_view, size_t, char)>
bool OneInsertion(const std::string& text, const ModelEntry& entry, char glyph,
                  std::vector<TextInsertion>& insertions) {
    // A missing insertion means the markup could not be read at the entry's place. Nothing is
    // added, and the call returns false.
    std::optional<TextInsertion> insertion = Insertion(text, entry.textAt, glyph);
    if (!insertion) return false;
    insertions.push_back(std::move(*insertion));
    return true;
}

// A plain text format's file is its text.
bool PlainText(const std::string& bytes, const ImportLimits&, std::string& text, std::string& entry,
               std::string&) {
    entry.clear();
    text = bytes;
    return true;
}

bool PlainWithText(const std::string&, const std::string&, const std::string& text, std::string& result,
                   std::string&) {
    result = text;
    return true;
}

// **kern has one fermata sign: every note of the chosen token takes it.
bool KernFermata(const std::string& text, const ModelEntry& entry, char,
                 std::vector<TextInsertion>& insertions) {
    // The glyph is ignored, because **kern has one fermata sign. The helper adds one insertion for
    // each note of the token.
    return KernFermataInsertions(text, entry.textAt, insertions);
}

}  // namespace

const std::vector<ScoreFormat>& ScoreFormats() {
    // The vector is built once, on the first call. Its first entry, MusicXML, is also the format
    // for unknown extensions, so the order matters. Only **kern sets drawnWithHumdrum.
    static const std::vector<ScoreFormat> formats = {
        {"MusicXML",
         {".musicxml", ".xml", ".mxl"},
         ImportMusicXmlFile,
         ImportMusicXmlBytes,
         MusicXmlText,
         MusicXmlWithText,
         OneInsertion<FermataInsertion>,
         CutMusicXmlExcerpts,
         false},
        {"Humdrum **kern",
         {".krn"},
         ImportKernFile,
         ImportKernBytes,
         PlainText,
         PlainWithText,
         KernFermata,
         CutKernExcerpts,
         true},
        {"MEI",
         {".mei"},
         ImportMeiFile,
         ImportMeiBytes,
         PlainText,
         PlainWithText,
         OneInsertion<MeiFermataInsertion>,
         CutMeiExcerpts,
         false},
    };
    return formats;
}

// The first format with a matching extension wins. Example: "Song.KRN" is lowered to "song.krn"
// and matches **kern. A name with no known extension falls back to the first format.
const ScoreFormat& FormatOf(const std::string& path) {
    const std::string lowered = Lower(path);
    for (const ScoreFormat& format : ScoreFormats())
        for (const std::string& extension : format.extensions)
            if (EndsWith(lowered, extension)) return format;
    return ScoreFormats().front();
}

bool HasScoreExtension(const std::string& path) {
    const std::string lowered = Lower(path);
    for (const ScoreFormat& format : ScoreFormats())
        for (const std::string& extension : format.extensions)
            if (EndsWith(lowered, extension)) return true;
    return false;
}

std::string ScoreExtensions() {
    std::vector<std::string> all;
    for (const ScoreFormat& format : ScoreFormats())
        all.insert(all.end(), format.extensions.begin(), format.extensions.end());
    std::string list;
    for (size_t index = 0; index < all.size(); ++index)
        list += (index == 0 ? "" : index + 1 == all.size() ? " or " : ", ") + all[index];
    return list;
}
