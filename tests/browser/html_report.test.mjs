// The HTML report in a real browser: Chromium, headless and offline, opens reports the tool
// wrote from file://, runs their scripts, and the rendered pages are read back: every
// finding drawn with its staff marked, excerpts drawn only as they come into view, plain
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

function findingsInJson(args) {
    const run = spawnSync(tool, ["--format", "json", ...args], { cwd: source, maxBuffer: 1 << 26 });
    return JSON.parse(run.stdout.toString()).summary.findings;
}

// Opens a report offline; every request the page makes is kept, and any that is not for a
// file or a data: URL is refused.
const open = (file) => openOffline(browser, file, ["data:"]);

function onlyTheReport(requests, url) {
    const others = requests.filter((r) => r !== url && !r.startsWith("data:"));
    assert.deepEqual(others, [], "the page fetched something beyond itself");
}

const drawnCount = (page) => page.evaluate(() => document.querySelectorAll(".finding.drawn, .finding.not-drawn").length);

// Scrolls each finding into view in turn and waits until it is drawn (or fails).
async function drawAll(page) {
    for (const finding of await page.$$(".finding")) {
        await finding.scrollIntoViewIfNeeded();
        await finding.waitForSelector("xpath=self::*[contains(@class,'drawn')]", { timeout: 30000 });
    }
}

// What the page shows of each finding: its attributes and what its excerpt holds.
function readFindings(page) {
    return page.evaluate(() =>
        Array.from(document.querySelectorAll(".finding")).map((finding) => {
            const svg = finding.querySelector(".excerpt svg");
            const marked = svg ? Array.from(svg.querySelectorAll("g.staff.holdsync-gap")) : [];
            const measure = marked[0] && marked[0].closest("g.measure");
            const label = marked[0] && marked[0].querySelector("text.holdsync-gap-label");
            return {
                file: finding.dataset.file,
                measure: finding.dataset.measure,
                staff: finding.dataset.staff,
                state: finding.className,
                message: finding.querySelector(".excerpt").textContent.trim().slice(0, 200),
                svg: Boolean(svg),
                markedStaves: marked.map((s) => s.getAttribute("data-n")),
                markBox: Boolean(marked[0] && marked[0].querySelector("rect.holdsync-gap-box")),
                label: label ? label.textContent : "",
                labelColour: label ? getComputedStyle(label).fill : "",
                stavesInMeasure: measure ? measure.querySelectorAll("g.staff").length : 0,
                fermatasInMeasure: measure ? measure.querySelectorAll("g.fermata").length : 0,
                measuresDrawn: svg ? svg.querySelectorAll("g.measure").length : 0,
            };
        }),
    );
}

before(async () => {
    assert.ok(tool && source && artifacts, "HOLDSYNC, HOLDSYNC_SOURCE_DIR and HOLDSYNC_ARTIFACTS must be set");
    browser = await launchChromium(browserPath);
});

after(async () => {
    if (browser) await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
});

test("the examples' report draws every finding with its staff marked, offline", async () => {
    const { file, status } = report("examples-report.html", ["examples/"]);
    assert.equal(status, 1, "the examples have findings");
    const { context, page, requests, errors, url } = await open(file);
    await drawAll(page);
    const findings = await readFindings(page);
    assert.equal(findings.length, findingsInJson(["examples/"]));
    for (const finding of findings) {
        const name = `${finding.file} measure ${finding.measure} staff ${finding.staff}`;
        assert.match(finding.state, /\bdrawn\b/, `${name}: ${finding.message}`);
        assert.ok(finding.svg, `${name}: no drawing`);
        assert.ok(Number(finding.measure) >= 1 && finding.file.startsWith("examples/"), name);
        assert.deepEqual(finding.markedStaves, [finding.staff], `${name}: the marked staff`);
        assert.ok(finding.markBox, `${name}: no box over the staff`);
        assert.match(finding.label, /^no fermata: ./, `${name}: the label`);
        assert.equal(finding.labelColour, "rgb(198, 40, 40)", `${name}: the label's colour`);
        assert.ok(finding.stavesInMeasure >= 2, `${name}: all staves of the measure`);
        assert.ok(finding.fermatasInMeasure >= 1, `${name}: the other staves' fermatas`);
        assert.ok(finding.measuresDrawn >= 2, `${name}: a measure of context`);
    }
    // A measure either side where there is one: the bass gap of the chorale at index 3 is
    // drawn with indices 2 to 4, the last measure of the song with one before it only.
    const byPlace = Object.fromEntries(findings.map((f) => [`${f.file}:${f.measure}`, f.measuresDrawn]));
    assert.equal(byPlace["examples/chorale-findings.musicxml:3"], 3);
    assert.equal(byPlace["examples/chorale-findings.musicxml:5"], 2);
    assert.deepEqual(errors, []);
    onlyTheReport(requests, url);
    await page.screenshot({ path: path.join(artifacts, "examples-report.png"), fullPage: true });
    await context.close();
});

test("a report over many scores draws excerpts only as they come into view", async () => {
    const folder = path.join(scratch, "many");
    fs.mkdirSync(folder);
    const chorale = fs.readFileSync(path.join(source, "examples/chorale-findings.musicxml"));
    for (let i = 0; i < 40; ++i) fs.writeFileSync(path.join(folder, `chorale-${String(i).padStart(2, "0")}.musicxml`), chorale);
    const { file } = report("many-scores-report.html", [folder]);
    const { context, page, requests, url } = await open(file);
    await page.waitForSelector(".finding.drawn", { timeout: 30000 });
    await page.waitForTimeout(500);
    const total = await page.evaluate(() => document.querySelectorAll(".finding").length);
    assert.equal(total, 80);
    const first = await drawnCount(page);
    assert.ok(first >= 1 && first < 10, `${first} of ${total} drawn before scrolling`);
    await drawAll(page);
    const findings = await readFindings(page);
    assert.equal(findings.filter((f) => f.markedStaves.length === 1 && f.markedStaves[0] === f.staff).length, total);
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
    assert.equal(await page.locator(".finding").count(), 0);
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
