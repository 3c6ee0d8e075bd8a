/*
 * Reads **kern bytes into a HostDocument, with all the work run inside ImportWithinMemory. A
 * KernReader reads through an ImportContext, and only after a successful Read does it build the
 * positions and mark the result ok. File paths go through ImportScoreFile with these same bytes.
 */
#include "host/kern/kern.h"

#include "host/kern/kern_reader.h"
#include "host/model/score_file.h"

ScoreImport ImportKernBytes(const std::string& bytes, const std::string&, HostDocument& document,
                            const ImportOptions& options) {
    return ImportWithinMemory([&] {
        ScoreImport result;
        // The places of the model count the file's own bytes, whatever their encoding.
        if (options.model) options.model->offsetsHold = true;
        ImportContext context(document, options, result);
        KernReader reader(bytes, context);
        if (!reader.Read(result.error)) return result;
        reader.Build(result.positions);
        result.ok = true;
        return result;
    });
}

ScoreImport ImportKernFile(const std::string& path, HostDocument& document, const ImportOptions& options) {
    return ImportScoreFile(path, document, options, ImportKernBytes);
}
