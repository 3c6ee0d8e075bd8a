/*
 * Parses the bytes with pugixml, accepts them only when the root's local name is mei or music, and
 * hands the root to MeiReader through an ImportContext that holds the document, the options and
 * the result. Whether the result keeps byte offsets into the text depends on whether pugixml read
 * the bytes as UTF-8. ImportMeiFile reads a path through ImportScoreFile, which is given
 * ImportMeiBytes as the reader of the bytes.
 */
#include "host/mei/mei.h"

#include <cstring>
#include <pugixml.hpp>

#include "host/mei/mei_reader.h"
#include "host/model/score_file.h"

ScoreImport ImportMeiBytes(const std::string& bytes, const std::string&, HostDocument& document,
                           const ImportOptions& options) {
    return ImportWithinMemory([&] {
        ScoreImport result;
        pugi::xml_document tree;
        const pugi::xml_parse_result parse =
            tree.load_buffer(bytes.data(), bytes.size(), pugi::parse_default);
        // Running out of memory is thrown as std::bad_alloc rather than reported as malformed XML.
        if (parse.status == pugi::status_out_of_memory) throw std::bad_alloc();
        // Input with no element at all, such as empty or plain text, is reported as not MEI rather
        // than as broken XML.
        if (parse.status == pugi::status_no_document_element) {
            result.error = "not MEI: no XML element";
            return result;
        }
        if (!parse) {
            result.error =
                "malformed XML at " + LineAndColumn(bytes, parse.offset) + ": " + parse.description();
            return result;
        }
        const pugi::xml_node root = tree.document_element();
        // Only the part after the last colon is compared, so "mei:mei" and "mei" are both
        // accepted.
        const char* colon = strrchr(root.name(), ':');
        const char* name = colon ? colon + 1 : root.name();
        if (strcmp(name, "mei") != 0 && strcmp(name, "music") != 0) {
            result.error = "not MEI: the document is <" + std::string(root.name()) + ">, not <mei>";
            return result;
        }
        // Places in the text count the file's bytes only when the parser read them as they are.
        const bool utf8 = parse.encoding == pugi::encoding_utf8;
        // The model must know this before the reader runs.
        if (options.model) options.model->offsetsHold = utf8;
        ImportContext context(document, options, result);
        MeiReader reader(context);
        // When the reader fails, its error is returned and ok stays false.
        if (!reader.Read(root, result.positions, result.error)) return result;
        if (utf8)
            result.positions.FindLines(bytes);
        else
            result.positions.ForgetOffsets();
        result.ok = true;
        return result;
    });
}

ScoreImport ImportMeiFile(const std::string& path, HostDocument& document, const ImportOptions& options) {
    return ImportScoreFile(path, document, options, ImportMeiBytes);
}
