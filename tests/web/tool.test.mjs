// The tool compiled to WebAssembly, under node: on every example, every fuzz seed of the three
// score formats and a few generated scores (one of each kind of judged finding, a large one read in pieces, one
// stored as UTF-16, deep markup), the module prints what the native tool prints, byte for byte
// (JSON with --fix and with --strict, and text with the intended findings), ends with its
// status and writes the same corrected copies; the page's own path through the module
// (check_worker.js) gives the tool's text for every finding and the same copies; the page's
// archive of all copies holds each copy whole.
// Usage: node --test tool.test.mjs   with HOLDSYNC (the native tool), HOLDSYNC_SOURCE_DIR and
// HOLDSYNC_WEB_BUILD_DIR (the web preset's build tree) set.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { judgedScores, largeScore } from "./scores.mjs";

const native = process.env.HOLDSYNC;
const source = process.env.HOLDSYNC_SOURCE_DIR;
const webBuild = process.env.HOLDSYNC_WEB_BUILD_DIR;
const require = createRequire(import.meta.url);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "holdsync-web-"));
let tool, page;

// Every case: a folder of the project's scores, or a generated one.
function cases() {
    const generated = path.join(scratch, "generated");
    fs.mkdirSync(generated, { recursive: true });
    for (const [name, text] of Object.entries(judgedScores())) fs.writeFileSync(path.join(generated, name), text);
    // Larger than the text a score is parsed whole under: read a part at a time.
    fs.writeFileSync(path.join(generated, "large.musicxml"), largeScore(4, 2600, 4));
    fs.writeFileSync(path.join(generated, "utf16.musicxml"),
        Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(largeScore(2, 8, 4).replace("UTF-8", "UTF-16"), "utf16le")]));
    const depth = 20000;
    fs.writeFileSync(path.join(generated, "deep.xml"), largeScore(2, 4, 2).replace("<measure number=\"1\">",
        `<measure number="1">${"<direction>".repeat(depth)}${"</direction>".repeat(depth)}`));
    const folders = [path.join(source, "examples"), ...["musicxml", "kern", "mei"].map((format) => path.join(source, "tests/fuzz/corpus", format)),
                     generated];
    return folders.flatMap((folder) => fs.readdirSync(folder).filter((name) => !name.includes(".fixed."))
        .sort().map((name) => ({ folder, name })));
}

// The native tool in a folder of its own holding the score; its output, status and copies.
function runNative(folder, name, args) {
    const run = spawnSync(native, [...args, name], { cwd: folder, maxBuffer: 1 << 28 });
    assert.equal(run.error, undefined, `the native tool did not run: ${run.error}`);
    return { status: run.status, out: run.stdout, err: run.stderr };
}

// The module on the same score at the same path of its file system.
function runModule(folder, name, bytes, args) {
    tool.FS.mkdirTree(folder);
    tool.FS.writeFile(`${folder}/${name}`, bytes);
    tool.FS.chdir(folder);
    const status = page.run(tool, [...args, name]);
    return { status, out: Buffer.from(page.printed(tool, 0)), err: Buffer.from(page.printed(tool, 1)) };
}

function copiesIn(folder) {
    if (!fs.existsSync(folder)) return {};
    return Object.fromEntries(fs.readdirSync(folder).map((name) => [name, fs.readFileSync(path.join(folder, name))]));
}

function moduleCopiesIn(folder) {
    if (!tool.FS.analyzePath(folder).exists) return {};
    return Object.fromEntries(tool.FS.readdir(folder).filter((name) => !name.startsWith("."))
        .map((name) => [name, Buffer.from(tool.FS.readFile(`${folder}/${name}`))]));
}

before(async () => {
    assert.ok(native && source && webBuild, "HOLDSYNC, HOLDSYNC_SOURCE_DIR and HOLDSYNC_WEB_BUILD_DIR must be set");
    const module = path.join(webBuild, "web/holdsync_tool.js");
    assert.ok(fs.existsSync(module), `${module} is missing: build the web preset first (cmake --build --preset web)`);
    tool = await require(module)();
    page = require(path.join(source, "web/check_worker.js"));
});

after(() => fs.rmSync(scratch, { recursive: true, force: true }));

test("the module prints and writes what the native tool does, byte for byte, on every score", () => {
    const all = cases();
    assert.ok(all.length >= 28, `${all.length} scores`);
    let copies = 0;
    all.forEach(({ folder, name }, index) => {
        const bytes = fs.readFileSync(path.join(folder, name));
        const here = path.join(scratch, "native", String(index));
        fs.mkdirSync(here, { recursive: true });
        fs.writeFileSync(path.join(here, name), bytes);
        const inModule = `/cases/${index}`;
        for (const args of [["--format", "json", "--fix", "--output-dir", "copies"], ["--format", "json", "--strict"],
                            ["--format", "text", "--show-intended"]]) {
            const expected = runNative(here, name, args);
            const got = runModule(inModule, name, bytes, args);
            const what = `${name} with ${args.join(" ")}`;
            assert.equal(got.status, expected.status, `${what}: the status`);
            assert.equal(got.out.toString(), expected.out.toString(), `${what}: the output`);
            assert.ok(got.out.equals(expected.out), `${what}: the output's bytes`);
            assert.equal(got.err.toString(), expected.err.toString(), `${what}: the errors`);
        }
        const expectedCopies = copiesIn(path.join(here, "copies"));
        const gotCopies = moduleCopiesIn(`${inModule}/copies`);
        assert.deepEqual(Object.keys(gotCopies), Object.keys(expectedCopies), `${name}: the copies written`);
        for (const copy of Object.keys(expectedCopies)) {
            assert.ok(gotCopies[copy].equals(expectedCopies[copy]), `${name}: ${copy} differs from the native tool's`);
            copies += 1;
        }
    });
    assert.ok(copies >= 5, `only ${copies} corrected copies compared`);
});

test("the page's check gives the tool's text for every finding and its corrected copy", () => {
    const judged = path.join(scratch, "judged");
    fs.mkdirSync(judged, { recursive: true });
    for (const [name, text] of Object.entries(judgedScores())) fs.writeFileSync(path.join(judged, name), text);
    const scores = [...["chorale-findings.musicxml", "duet.mxl", "song-with-piano.musicxml", "chorale-consistent.musicxml"]
        .map((name) => ({ folder: path.join(source, "examples"), name })), ...fs.readdirSync(judged).map((name) => ({ folder: judged, name }))];
    let intended = 0;
    for (const { folder, name } of scores) {
        const bytes = fs.readFileSync(path.join(folder, name));
        const result = page.check(tool, name, bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
        const file = JSON.parse(result.json).files[0];
        const lines = runNative(folder, name, ["--format", "text", "--show-intended"]).out.toString().split("\n");
        for (const kind of ["findings", "intended"]) {
            assert.equal(result.texts[kind].length, file[kind].length, `${name}: ${kind}`);
            file[kind].forEach((finding, index) => {
                const at = finding.line ? `${name}:${finding.line}` : name;
                assert.ok(lines.includes(`${at}: ${result.texts[kind][index]}`),
                    `${name}: "${result.texts[kind][index]}" is not a line of the tool's`);
            });
        }
        intended += file.intended.length;
        const here = path.join(scratch, "page", name);
        fs.mkdirSync(here, { recursive: true });
        fs.copyFileSync(path.join(folder, name), path.join(here, name));
        runNative(here, name, ["--fix"]);
        const expected = copiesIn(here);
        delete expected[name];
        // A copy where --fix writes one, the same bytes; the excerpts to draw the HTML report's.
        assert.deepEqual(result.copy ? [result.copy.name] : [], Object.keys(expected), `${name}: the copies`);
        if (result.copy) assert.ok(Buffer.from(result.copy.bytes).equals(expected[result.copy.name]), `${name}: the copy`);
        const report = runNative(folder, name, ["--format", "html"]).out.toString();
        const drawn = Array.from(report.matchAll(/<script type="application\/json" id="excerpt-\d+-(\d+)" data-marked="(\d+)">(.*?)<\/script>/gs),
            ([, measure, marked, json]) => ({ measure: Number(measure), position: Number(marked), text: JSON.parse(json) }));
        assert.equal(drawn.length, new Set([...file.findings, ...file.intended].map((f) => f.measure)).size, `${name}: the report's excerpts`);
        assert.deepEqual((result.excerpts || []).map(({ measure, first, text }) => ({ measure, position: measure - first, text })),
            drawn, `${name}: the excerpts to draw`);
        assert.deepEqual(tool.FS.readdir("/jobs").filter((n) => !n.startsWith(".")), [], "the page's files are removed");
    }
    assert.ok(intended >= 1, "no finding judged intended");
});

test("the page's archive holds every copy at its path", () => {
    const copies = [
        { path: "chorale.fixed.musicxml", bytes: new Uint8Array(fs.readFileSync(path.join(source, "examples/chorale-findings.musicxml"))) },
        { path: "set/duet.fixed.mxl", bytes: new Uint8Array(fs.readFileSync(path.join(source, "examples/duet.mxl"))) },
    ];
    const archive = page.archive(tool, copies);
    assert.ok(archive.bytes, archive.error);
    const zip = path.join(scratch, "copies.zip");
    fs.writeFileSync(zip, archive.bytes);
    const unpacked = path.join(scratch, "unpacked");
    fs.mkdirSync(unpacked);
    const listing = spawnSync("cmake", ["-E", "tar", "xvf", zip], { cwd: unpacked });
    assert.equal(listing.status, 0, listing.stderr.toString());
    for (const { path: name, bytes } of copies)
        assert.ok(fs.readFileSync(path.join(unpacked, name)).equals(Buffer.from(bytes)), name);
});
