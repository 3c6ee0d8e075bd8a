// A checking worker of the web page. The tool compiled to WebAssembly (whose script comes
// before this one) checks one score at a time here, so that the page never waits on it: the
// score is written into the module's in-memory file system and the tool run on it as
// `holdsync --format json --fix --output-dir DIR NAME`; what it printed, the text of each
// finding as it describes it, the corrected copy and the excerpts to draw (one for each measure
// with findings, cut as the HTML report cuts them) go back to the page.
"use strict";

let tool = null;  // the module, made again after a run it could not survive
let jobs = 0;

// What the module's last call printed on the stream (0 its output, 1 its errors): its bytes,
// and as text.
function printedBytes(module, stream) {
    const at = module._HoldsyncPrinted(stream);
    return module.HEAPU8.slice(at, at + module._HoldsyncPrintedSize(stream));
}

function printed(module, stream) {
    return new TextDecoder().decode(printedBytes(module, stream));
}

// Runs the tool with its arguments; its exit status.
function run(module, args) {
    const all = ["holdsync", ...args];
    const strings = all.map((text) => {
        const size = module.lengthBytesUTF8(text) + 1;
        const at = module._malloc(size);
        module.stringToUTF8(text, at, size);
        return at;
    });
    const argv = module._malloc(4 * strings.length);
    strings.forEach((at, index) => { module.HEAPU32[(argv >> 2) + index] = at; });
    try {
        return module._HoldsyncRun(all.length, argv);
    } finally {
        strings.forEach((at) => module._free(at));
        module._free(argv);
    }
}

function withText(module, call, text) {
    const size = module.lengthBytesUTF8(text) + 1;
    const at = module._malloc(size);
    module.stringToUTF8(text, at, size);
    try {
        return call(at);
    } finally {
        module._free(at);
    }
}

function removeTree(FS, path) {
    for (const name of FS.readdir(path)) {
        if (name === "." || name === "..") continue;
        const child = `${path}/${name}`;
        if (FS.isDir(FS.stat(child).mode)) removeTree(FS, child);
        else FS.unlink(child);
    }
    FS.rmdir(path);
}

// The report's text for each finding-like object of the JSON (a finding, one left in the
// copy, or, `intended`, one judged intended).
function describe(module, findings, intended) {
    return (findings || []).map((finding) => {
        const described = withText(module, (at) => module._HoldsyncDescribeFinding(at, intended), JSON.stringify(finding));
        return described ? printed(module, 0) : "";
    });
}

// Checks the score `bytes`, named `path` (its path within what was dropped).
function check(module, path, bytes) {
    const FS = module.FS;
    const root = `/jobs/${++jobs}`;
    const folder = path.includes("/") ? path.slice(0, path.lastIndexOf("/")) : "";
    FS.mkdirTree(`${root}/scores/${folder}`);
    FS.writeFile(`${root}/scores/${path}`, new Uint8Array(bytes), { canOwn: true });
    FS.chdir(`${root}/scores`);
    try {
        const status = run(module, ["--format", "json", "--fix", "--output-dir", `${root}/copies`, path]);
        const result = { status, json: printed(module, 0), errors: printed(module, 1) };
        if (status < 0) return result;
        const file = JSON.parse(result.json).files[0];
        result.texts = {
            findings: describe(module, file.findings, false),
            intended: describe(module, file.intended, true),
            remaining: describe(module, file.remaining, false),
        };
        if (file.copy) result.copy = { name: file.copy.slice(file.copy.lastIndexOf("/") + 1), bytes: FS.readFile(file.copy) };
        const measures = new Set([...(file.findings || []), ...(file.intended || [])].map((finding) => finding.measure));
        if (measures.size > 0) {
            const cut = withText(module, (list) =>
                withText(module, (at) => module._HoldsyncExcerpts(at, list), path), JSON.stringify(Array.from(measures)));
            if (cut) ({ excerpts: result.excerpts, not_drawn: result.notDrawn } = JSON.parse(printed(module, 0)));
            else result.excerptsError = printed(module, 1);
        }
        return result;
    } finally {
        FS.chdir("/");
        removeTree(FS, root);
    }
}

// A zip archive of the copies, each at its path.
function archive(module, copies) {
    const FS = module.FS;
    const root = `/jobs/${++jobs}`;
    try {
        for (const { path, bytes } of copies) {
            const folder = path.includes("/") ? path.slice(0, path.lastIndexOf("/")) : "";
            FS.mkdirTree(`${root}/copies/${folder}`);
            FS.writeFile(`${root}/copies/${path}`, bytes);
        }
        const zip = `${root}/copies.zip`;
        const written = withText(module, (folder) =>
            withText(module, (archive) => module._HoldsyncArchiveCopies(folder, archive), zip), `${root}/copies`);
        return written ? { bytes: FS.readFile(`${root}/copies.zip`) } : { error: printed(module, 1) };
    } finally {
        removeTree(FS, root);
    }
}

// Under node (the tests), the same functions without a worker around them.
if (typeof module === "object" && typeof self === "undefined") module.exports = { run, printed, check, archive };
else self.onmessage = async ({ data }) => {
    let reply;
    try {
        tool = tool || createHoldsyncTool();
        const module = await tool;
        reply = data.kind === "archive" ? archive(module, data.copies) : check(module, data.path, data.bytes);
    } catch (error) {
        // The module stopped inside (it ran out of memory, or trapped): a new one checks the next.
        tool = null;
        reply = { status: -1, errors: `the check stopped: ${error && error.message ? error.message : error}` };
    }
    reply.id = data.id;
    const transfer = [reply.copy && reply.copy.bytes.buffer, reply.bytes && reply.bytes.buffer].filter(Boolean);
    self.postMessage(reply, transfer);
};
