// The HTML report in a real browser: Chromium, headless and offline, opens reports the tool
// wrote from file://, runs their scripts, and the rendered pages are read back: every
// measure with findings drawn with their staves marked (each finding alone with --strict),
// in MusicXML, Humdrum **kern and MEI scores, excerpts that restate what is in force where they
// begin, excerpts drawn only as they come into view, plain
// pages for runs without findings and for files that could not be checked, and not one
// request beyond the report itself.
// Usage: node --test html_report.test.mjs   with HOLDSYNC (the tool), HOLDSYNC_SOURCE_DIR,
// HOLDSYNC_ARTIFACTS (where the reports and the screenshot are kept) and CHROMIUM set.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, openOffline } from "./offline.mjs";

const tool = process.env.HOLDSYNC;
const source = process.env.HOLDSYNC_SOURCE_DIR;
const artifacts = process.env.HOLDSYNC_ARTIFACTS;
const browserPath = process.env.CHROMIUM || "/usr/bin/chromium";
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "holdsync-html-"));
let browser;

// Writes `holdsync --format html ARGS` to a file; returns its path and the tool's status.
function report(name, args) {
    fs.mkdirSync(artifacts, { recursive: true });
    const file = path.join(artifacts, name);
    const out = fs.openSync(file, "w");
    const run = spawnSync(tool, ["--format", "html", ...args], { cwd: source, stdio: ["ignore", out, "pipe"] });
    fs.closeSync(out);
    assert.equal(run.error, undefined, `the tool did not run: ${run.error}`);
    return { file, status: run.status, stderr: run.stderr.toString() };
}

// Opens a report offline; every request the page makes is kept, and any that is not for a
// file or a data: URL is refused.
const open = (file) => openOffline(browser, file, ["data:"]);

function onlyTheReport(requests, url) {
    const others = requests.filter((r) => r !== url && !r.startsWith("data:"));
    assert.deepEqual(others, [], "the page fetched something beyond itself");
}

// An excerpt is drawn for each finding (with --strict) or for each measure with findings.
const excerptSelector = "article.finding, section.measure-group";
const drawnCount = (page) => page.evaluate(() =>
    document.querySelectorAll(":is(article.finding, section.measure-group):is(.drawn, .not-drawn)").length);

// Opens every collapsed list, scrolls each excerpt into view in turn and waits until it is
// drawn (or fails).
async function drawAll(page) {
    await page.evaluate(() => document.querySelectorAll("details").forEach((details) => { details.open = true; }));
    for (const excerpt of await page.$$(excerptSelector)) {
        await excerpt.scrollIntoViewIfNeeded();
        await excerpt.waitForSelector("xpath=self::*[contains(@class,'drawn')]", { timeout: 30000 });
    }
}

// What the page shows of each excerpt: the staves it speaks of, and what its drawing holds.
function readExcerpts(page) {
    return page.evaluate((selector) =>
        Array.from(document.querySelectorAll(selector)).map((excerpt) => {
            const svg = excerpt.querySelector(".excerpt svg");
            const marked = svg ? Array.from(svg.querySelectorAll("g.staff.holdsync-gap")) : [];
            const measure = marked[0] && marked[0].closest("g.measure");
            const spoken = excerpt.matches("[data-staff]") ? [excerpt] : Array.from(excerpt.querySelectorAll("[data-staff]"));
            return {
                file: excerpt.dataset.file,
                measure: excerpt.dataset.measure,
                staves: spoken.map((element) => element.dataset.staff),
                levels: spoken.map((element) => element.dataset.level || "warning"),
                state: excerpt.className,
                message: excerpt.querySelector(".excerpt").textContent.trim().slice(0, 200),
                svg: Boolean(svg),
                markedStaves: marked.map((s) => s.getAttribute("data-n")),
                markBoxes: marked.filter((s) => s.querySelector("rect.holdsync-gap-box")).length,
                labels: marked.map((s) => s.querySelector("text.holdsync-gap-label")?.textContent ?? ""),
                labelColours: marked.map((s) => {
                    const label = s.querySelector("text.holdsync-gap-label");
                    return label ? getComputedStyle(label).fill : "";
                }),
                stavesInMeasure: measure ? measure.querySelectorAll("g.staff").length : 0,
                fermatasInMeasure: measure ? measure.querySelectorAll("g.fermata").length : 0,
                measuresDrawn: svg ? svg.querySelectorAll("g.measure").length : 0,
            };
        }), excerptSelector);
}

// Every excerpt drawn, its staves marked and labelled, with the other staves and a measure of context.
function assertDrawn(excerpts, labelOf) {
    for (const excerpt of excerpts) {
        const name = `${excerpt.file} measure ${excerpt.measure}`;
        assert.match(excerpt.state, /(^|\s)drawn\b/, `${name}: ${excerpt.message}`);
        assert.ok(excerpt.svg, `${name}: no drawing`);
        assert.ok(Number(excerpt.measure) >= 1, name);
        assert.deepEqual(excerpt.markedStaves, excerpt.staves, `${name}: the marked staves`);
        assert.equal(excerpt.markBoxes, excerpt.staves.length, `${name}: a box over each marked staff`);
        excerpt.levels.forEach((level, index) => {
            const [label, colour] = labelOf[level];
            assert.match(excerpt.labels[index], label, `${name}: the label`);
            assert.equal(excerpt.labelColours[index], colour, `${name}: the label's colour`);
        });
        assert.ok(excerpt.stavesInMeasure >= 2, `${name}: all staves of the measure`);
        assert.ok(excerpt.fermatasInMeasure >= 1, `${name}: the other staves' fermatas`);
        assert.ok(excerpt.measuresDrawn >= 2, `${name}: a measure of context`);
    }
}

const labels = {
    warning: [/^no fermata: ./, "rgb(198, 40, 40)"],
    intended: [/^intended: ./, "rgb(117, 117, 117)"],
};

before(async () => {
    assert.ok(tool && source && artifacts, "HOLDSYNC, HOLDSYNC_SOURCE_DIR and HOLDSYNC_ARTIFACTS must be set");
    browser = await launchChromium(browserPath);
});

after(async () => {
    if (browser) await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
});

test("the examples' report draws a measure for its findings with their staves marked, offline", async () => {
    const { file, status } = report("examples-report.html", ["examples/"]);
    assert.equal(status, 1, "the examples have findings");
    const { context, page, requests, errors, url } = await open(file);
    // The measure with findings judged intended only is collapsed until opened.
    assert.equal(await page.locator("details.intended-measures[open]").count(), 0);
    await drawAll(page);
    const excerpts = await readExcerpts(page);
    assertDrawn(excerpts, labels);
    const json = JSON.parse(spawnSync(tool, ["--format", "json", "examples/"], { cwd: source }).stdout.toString());
    const cells = (list) => list.map((f) => `${f.measure}/${f.staff}`);
    for (const listed of json.files) {
        const shown = excerpts.filter((e) => e.file === listed.file);
        const warnings = shown.flatMap((e) => e.staves.filter((_, i) => e.levels[i] !== "intended").map((s) => `${e.measure}/${s}`));
        const intended = shown.flatMap((e) => e.staves.filter((_, i) => e.levels[i] === "intended").map((s) => `${e.measure}/${s}`));
        assert.deepEqual(warnings.sort(), cells(listed.findings).sort(), listed.file);
        assert.deepEqual(intended.sort(), cells(listed.intended).sort(), listed.file);
    }
    // A measure either side where there is one: the bass gap of the chorale at index 3 is
    // drawn with indices 2 to 4, its last measure with one before it only.
    const byPlace = Object.fromEntries(excerpts.map((e) => [`${e.file}:${e.measure}`, e.measuresDrawn]));
    assert.equal(byPlace["examples/chorale-findings.musicxml:3"], 3);
    assert.equal(byPlace["examples/chorale-findings.musicxml:5"], 2);
    assert.deepEqual(errors, []);
    onlyTheReport(requests, url);
    await page.screenshot({ path: path.join(artifacts, "examples-report.png"), fullPage: true });
    await context.close();
});

// The examples converted to Humdrum **kern and MEI by the engraving library (as the format
// differential test converts them): the report draws them as it draws MusicXML, a report with
// **kern carrying the library's build that reads Humdrum.
test("the report draws **kern and MEI scores as it draws MusicXML", async () => {
    const folder = path.join(scratch, "converted");
    const examples = fs.readdirSync(path.join(source, "examples")).map((name) => path.join(source, "examples", name));
    const converted = spawnSync(process.execPath, [path.join(source, "tests/differential/convert.mjs"), folder, ...examples]);
    assert.equal(converted.status, 0, converted.stderr.toString());
    for (const extension of [".krn", ".mei"]) {
        const only = path.join(scratch, extension.slice(1));
        fs.mkdirSync(only);
        for (const name of fs.readdirSync(folder).filter((n) => n.endsWith(extension)))
            fs.copyFileSync(path.join(folder, name), path.join(only, name));
        const { file, status } = report(`examples-${extension.slice(1)}-report.html`, [only]);
        assert.equal(status, 1, `the ${extension} examples have findings`);
        assert.equal(fs.readFileSync(file, "utf8").includes("data-engraver=\"humdrum\""), extension === ".krn");
        const { context, page, requests, errors, url } = await open(file);
        await drawAll(page);
        const excerpts = await readExcerpts(page);
        assert.ok(excerpts.length >= 2, `${extension}: excerpts`);
        assertDrawn(excerpts, labels);
        // The MusicXML report's measures with findings, in the copies.
        const cells = excerpts.map((e) => `${path.basename(e.file, extension)}:${e.measure}:${e.staves.join(",")}`).sort();
        assert.deepEqual(cells, ["chorale-findings:3:4", "chorale-findings:5:2", "song-with-piano:2:3"], extension);
        assert.deepEqual(errors, []);
        onlyTheReport(requests, url);
        await context.close();
    }
});

// Excerpts that restate what is in force where they begin: a key, time and clef changed before
// them, a **kern spine split before them, an MEI definition changed before them; at the start
// and the end of a score, in every format and both MusicXML layouts.
test("excerpts that begin after changes of key, clef, time and voices are drawn with their staves marked", async () => {
    const { file, status } = report("excerpts-report.html", ["tests/data/excerpts/"]);
    assert.equal(status, 1);
    const { context, page, requests, errors, url } = await open(file);
    await drawAll(page);
    const excerpts = await readExcerpts(page);
    assert.equal(excerpts.length, 12);
    assertDrawn(excerpts, labels);
    for (const excerpt of excerpts)
        assert.equal(excerpt.measuresDrawn, excerpt.measure === "5" ? 3 : 2, `${excerpt.file} measure ${excerpt.measure}`);
    assert.deepEqual(errors, []);
    onlyTheReport(requests, url);
    await context.close();
});

test("with --strict each finding of the plug-in is an excerpt of its own", async () => {
    const { file } = report("examples-strict-report.html", ["--strict", "examples/"]);
    const { context, page, errors } = await open(file);
    await drawAll(page);
    const excerpts = await readExcerpts(page);
    assert.equal(excerpts.length, 4);
    assertDrawn(excerpts, labels);
    assert.ok(excerpts.every((e) => e.staves.length === 1));
    assert.deepEqual(errors, []);
    await context.close();
});

test("a report over many scores draws excerpts only as they come into view", async () => {
    const folder = path.join(scratch, "many");
    fs.mkdirSync(folder);
    const chorale = fs.readFileSync(path.join(source, "examples/chorale-findings.musicxml"));
    for (let i = 0; i < 40; ++i) fs.writeFileSync(path.join(folder, `chorale-${String(i).padStart(2, "0")}.musicxml`), chorale);
    const { file } = report("many-scores-report.html", [folder]);
    const { context, page, requests, url } = await open(file);
    await page.waitForSelector(".measure-group.drawn", { timeout: 30000 });
    await page.waitForTimeout(500);
    const total = await page.evaluate((selector) => document.querySelectorAll(selector).length, excerptSelector);
    assert.equal(total, 80);
    const first = await drawnCount(page);
    assert.ok(first >= 1 && first < 10, `${first} of ${total} drawn before scrolling`);
    await drawAll(page);
    const excerpts = await readExcerpts(page);
    assert.equal(excerpts.filter((e) => e.markedStaves.length === 1 && e.markedStaves[0] === e.staves[0]).length, total);
    onlyTheReport(requests, url);
    await context.close();
});

test("a run without findings says so plainly, and files that could not be checked are listed with their errors", async () => {
    const broken = path.join(scratch, "broken.musicxml");
    fs.writeFileSync(broken, "<score-partwise><part-list>");
    const clean = report("no-findings-report.html", ["examples/chorale-consistent.musicxml"]);
    assert.equal(clean.status, 0);
    const failed = report("failed-file-report.html", ["examples/chorale-consistent.musicxml", broken]);
    assert.equal(failed.status, 2);

    let { context, page, requests, url } = await open(clean.file);
    assert.equal(await page.textContent(".all-clear"), "No fermata inconsistencies were found.");
    assert.equal(await page.textContent(".summary"), "no findings in 1 file");
    assert.equal(await page.locator(excerptSelector).count(), 0);
    onlyTheReport(requests, url);
    await context.close();

    ({ context, page, requests, url } = await open(failed.file));
    assert.match(await page.textContent(".all-clear"), /^No fermata inconsistencies were found in the files that could be checked/);
    assert.match(await page.textContent(".failed-files"), /broken\.musicxml/);
    const errorLines = await page.locator("section.failed ul.errors li").allTextContents();
    assert.equal(errorLines.length, 1);
    assert.match(errorLines[0], /^error: malformed XML/);
    onlyTheReport(requests, url);
    await context.close();
});
