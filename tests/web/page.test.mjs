// The web page holdsync.html in a real browser: Chromium, headless and offline, opens it from
// file:// and is given scores (MusicXML, Humdrum **kern, MEI) through its file inputs. Every finding the native tool reports
// is listed with the tool's text and drawn with its staff marked, a broken score gets one
// error line while the others go on, the corrected copies download byte for byte as
// `holdsync --fix` writes them, a folder is searched as the tool searches it, the page stays
// responsive while a large score is checked, and nothing is fetched beyond the page and the
// workers it makes from its own text. A screenshot is kept in the browser artifacts.
// Usage: node --test page.test.mjs   with HOLDSYNC (the native tool), HOLDSYNC_SOURCE_DIR,
// HOLDSYNC_WEB_BUILD_DIR, HOLDSYNC_ARTIFACTS and CHROMIUM set.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { launchChromium, openOffline } from "../browser/offline.mjs";
import { judgedScores, largeScore } from "./scores.mjs";

const native = process.env.HOLDSYNC;
const source = process.env.HOLDSYNC_SOURCE_DIR;
const pageFile = path.join(process.env.HOLDSYNC_WEB_BUILD_DIR || "", "holdsync.html");
const artifacts = process.env.HOLDSYNC_ARTIFACTS;
const browserPath = process.env.CHROMIUM || "/usr/bin/chromium";
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "holdsync-page-"));
const examples = path.join(source || "", "examples");
let browser;

function nativeJson(folder, names) {
    const run = spawnSync(native, ["--format", "json", ...names], { cwd: folder, maxBuffer: 1 << 26 });
    return JSON.parse(run.stdout.toString());
}

// Opens the page offline; every request it makes is kept, and any that is not for a file or
// for a worker made from its own text (a blob: URL) is refused.
async function open() {
    const { context, page, requests, errors, url } = await openOffline(browser, pageFile, ["blob:"], { acceptDownloads: true });
    const onlyThePage = () => assert.deepEqual(requests.filter((r) => r !== url && !r.startsWith("blob:null/")), [],
        "the page fetched something beyond itself");
    return { context, page, errors, onlyThePage };
}

const allChecked = (page, count) => page.waitForFunction((n) =>
    document.querySelectorAll("section.file").length === n &&
    document.querySelectorAll("section.file.waiting, section.file.checking").length === 0, count, { timeout: 120000 });

// Scrolls each measure with findings into view in turn and waits until it is drawn (or fails).
async function drawAll(page) {
    for (const group of await page.$$(".measure-group")) {
        await group.scrollIntoViewIfNeeded();
        await group.waitForSelector("xpath=self::*[contains(@class,'drawn')]", { timeout: 60000 });
    }
}

// What the page shows of each finding and each finding judged intended: its attributes, its
// text, and how its measure's drawing marks its staff.
function readFindings(page) {
    return page.evaluate(() => Array.from(document.querySelectorAll(".finding, .intended-finding"), (finding) => {
        const group = finding.closest("section.measure-group");
        const svg = group.querySelector(".excerpt svg");
        const measures = svg ? Array.from(svg.querySelectorAll("g.measure")) : [];
        const marked = measures.find((m) => m.querySelector("g.staff.holdsync-gap"));
        const staff = marked && Array.from(marked.querySelectorAll("g.staff")).find((s) => s.getAttribute("data-n") === finding.dataset.staff);
        return {
            file: finding.dataset.file,
            rule: finding.dataset.rule,
            level: finding.dataset.level,
            measure: Number(finding.dataset.measure),
            staff: Number(finding.dataset.staff),
            reason: finding.dataset.reason,
            text: finding.firstChild.textContent,
            state: group.className,
            message: group.querySelector(".excerpt").textContent.trim().slice(0, 200),
            marked: Boolean(staff && staff.classList.contains("holdsync-gap") && staff.querySelector("rect.holdsync-gap-box")),
            label: staff ? staff.querySelector("text.holdsync-gap-label").textContent : "",
            collapsed: Boolean(finding.closest("details")),
            measuresDrawn: measures.length,
            fermatas: svg ? svg.querySelectorAll("g.fermata").length : 0,
        };
    }));
}

before(async () => {
    assert.ok(native && source && artifacts, "HOLDSYNC, HOLDSYNC_SOURCE_DIR and HOLDSYNC_ARTIFACTS must be set");
    assert.ok(fs.existsSync(pageFile), `${pageFile} is missing: build the web preset first (cmake --build --preset web)`);
    fs.mkdirSync(artifacts, { recursive: true });
    browser = await launchChromium(browserPath);
});

after(async () => {
    if (browser) await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
});

test("scores chosen together are listed with every finding drawn and marked as the report marks it, a broken one with its error", async () => {
    const folder = path.join(scratch, "chosen");
    fs.mkdirSync(folder);
    const exampleNames = ["chorale-findings.musicxml", "duet.mxl", "song-with-piano.musicxml", "chorale-consistent.musicxml"];
    for (const name of exampleNames) fs.copyFileSync(path.join(examples, name), path.join(folder, name));
    for (const [name, text] of Object.entries(judgedScores())) fs.writeFileSync(path.join(folder, name), text);
    // Humdrum **kern and MEI, drawn by the library's build that reads Humdrum.
    const otherFormats = ["kern/seed-spines.krn", "kern/seed-voices.krn", "mei/seed-piano.mei"];
    for (const seed of otherFormats) fs.copyFileSync(path.join(source, "tests/fuzz/corpus", seed), path.join(folder, path.basename(seed)));
    const names = [...exampleNames, ...Object.keys(judgedScores()), ...otherFormats.map((seed) => path.basename(seed))];
    fs.writeFileSync(path.join(folder, "broken.musicxml"), "<score-partwise><part-list>");
    const { context, page, errors, onlyThePage } = await open();
    await page.setInputFiles("#choose-files", [...names, "broken.musicxml"].map((name) => path.join(folder, name)));
    await allChecked(page, names.length + 1);
    await page.$$eval("details", (all) => all.forEach((details) => { details.open = true; }));
    await drawAll(page);

    // Every finding and intended one of the tool's JSON, in the page's order: per score, the
    // measures with findings, then those with intended ones only; in each, findings first.
    const report = nativeJson(folder, names);
    const expected = report.files.flatMap((file) => {
        const all = [...file.findings, ...file.intended.map((f) => ({ ...f, level: "intended" }))];
        const shown = [...new Set(file.findings.map((f) => f.measure))].sort((a, b) => a - b);
        const quiet = [...new Set(file.intended.map((f) => f.measure))].filter((m) => !shown.includes(m)).sort((a, b) => a - b);
        return [...shown, ...quiet].flatMap((measure) => all.filter((f) => f.measure === measure))
            .map((f) => ({ file: file.file, rule: f.rule, level: f.level, measure: f.measure, staff: f.staff, reason: f.reason }));
    });
    const findings = await readFindings(page);
    assert.deepEqual(findings.map(({ file, rule, level, measure, staff, reason }) => ({ file, rule, level, measure, staff, reason })), expected);
    assert.deepEqual(new Set(findings.map((f) => f.level)), new Set(["warning", "note", "intended"]));
    const lines = spawnSync(native, ["--format", "text", "--show-intended", ...names], { cwd: folder }).stdout.toString();
    const labels = { warning: /^(no fermata|out of time): ./, note: /^note: ./, intended: /^intended: ./ };
    for (const finding of findings) {
        const name = `${finding.file} measure ${finding.measure} staff ${finding.staff}`;
        assert.ok(lines.includes(`: ${finding.text}\n`), `${name}: "${finding.text}" is not the tool's text`);
        assert.match(finding.state, /\bdrawn\b/, `${name}: ${finding.message}`);
        assert.ok(finding.marked, `${name}: its staff is not marked`);
        assert.match(finding.label, labels[finding.level], `${name}: the label`);
        assert.ok(finding.fermatas >= 1 && finding.measuresDrawn >= 2, `${name}: the measure and its context`);
        assert.equal(finding.collapsed, finding.level === "intended", `${name}: collapsed when judged intended`);
    }
    const failed = await page.locator("section.file.failed").all();
    assert.equal(failed.length, 1);
    assert.equal(await failed[0].locator("h2").textContent(), "broken.musicxml");
    const errorLines = await failed[0].locator("ul.errors li").allTextContents();
    assert.equal(errorLines.length, 1);
    assert.equal(errorLines[0], `error: ${nativeJson(folder, ["broken.musicxml"]).files[0].errors[0]}`);
    assert.equal(await page.textContent("#summary"),
        `${report.summary.findings} findings in ${report.summary.files_with_findings} of ${names.length + 1} scores; 1 could not be checked.`);
    // Every rule and judgement, with what --explain says of it.
    const explained = await page.$$eval("#rules section.rule", (all) => all.map((rule) => [rule.dataset.rule, rule.textContent]));
    const known = spawnSync(native, ["--explain", "?"]).stderr.toString();
    assert.ok(explained.length >= 3, explained.map(([id]) => id).join(" "));
    for (const [id, text] of explained) {
        assert.ok(known.includes(id), `${id} is not one of the tool's: ${known}`);
        const said = text.replace(/\s+/g, " ");
        for (const paragraph of spawnSync(native, ["--explain", id]).stdout.toString().split("\n\n"))
            assert.ok(said.includes(paragraph.replace(/\s+/g, " ").trim()), `${id}: "${paragraph}" is not shown`);
    }
    assert.deepEqual(errors, []);
    onlyThePage();
    await page.$$eval("details", (all) => all.forEach((details) => { details.open = false; }));
    await page.screenshot({ path: path.join(artifacts, "web-page.png"), fullPage: true });
    await context.close();
});

test("the corrected copies download byte for byte as holdsync --fix writes them, one by one and all at once", async () => {
    const folder = path.join(scratch, "fix");
    fs.mkdirSync(folder);
    const names = ["chorale-findings.musicxml", "duet.mxl", "seed-spines.krn"];
    for (const name of names.slice(0, 2)) fs.copyFileSync(path.join(examples, name), path.join(folder, name));
    fs.copyFileSync(path.join(source, "tests/fuzz/corpus/kern/seed-spines.krn"), path.join(folder, "seed-spines.krn"));
    assert.equal(spawnSync(native, ["--fix", ...names], { cwd: folder }).status, 0);
    const { context, page, onlyThePage } = await open();
    await page.setInputFiles("#choose-files", names.map((name) => path.join(folder, name)));
    await allChecked(page, names.length);
    for (const name of names) {
        const copy = name.replace(/\.([a-z]+)$/, ".fixed.$1");
        const [download] = await Promise.all([page.waitForEvent("download"), page.click(`text=Download ${copy}`)]);
        assert.equal(download.suggestedFilename(), copy);
        assert.ok(fs.readFileSync(await download.path()).equals(fs.readFileSync(path.join(folder, copy))), `${copy} differs from --fix's`);
    }
    const [archive] = await Promise.all([page.waitForEvent("download"), page.click("#download-all")]);
    assert.equal(archive.suggestedFilename(), "corrected-copies.zip");
    const unpacked = path.join(scratch, "unpacked");
    fs.mkdirSync(unpacked);
    assert.equal(spawnSync("cmake", ["-E", "tar", "xf", await archive.path()], { cwd: unpacked }).status, 0);
    assert.deepEqual(fs.readdirSync(unpacked).sort(), ["chorale-findings.fixed.musicxml", "duet.fixed.mxl", "seed-spines.fixed.krn"]);
    for (const copy of fs.readdirSync(unpacked))
        assert.ok(fs.readFileSync(path.join(unpacked, copy)).equals(fs.readFileSync(path.join(folder, copy))), copy);
    onlyThePage();
    await context.close();
});

test("a folder is searched as the tool searches it, one without scores gets its error, and a score dropped on the page is checked", async () => {
    const folder = path.join(scratch, "set");
    fs.mkdirSync(path.join(folder, "inner/META-INF"), { recursive: true });
    fs.copyFileSync(path.join(examples, "duet.mxl"), path.join(folder, "duet.mxl"));
    fs.copyFileSync(path.join(examples, "chorale-findings.musicxml"), path.join(folder, "inner/b.xml"));
    fs.copyFileSync(path.join(examples, "chorale-consistent.musicxml"), path.join(folder, "inner/A.MUSICXML"));
    fs.writeFileSync(path.join(folder, "inner/META-INF/container.xml"), "<container/>");
    fs.writeFileSync(path.join(folder, "notes.txt"), "not a score");
    const expected = nativeJson(scratch, ["set"]).files.map((file) => file.file);
    assert.deepEqual(expected, ["set/duet.mxl", "set/inner/A.MUSICXML", "set/inner/b.xml"]);
    const { context, page, onlyThePage } = await open();
    await page.setInputFiles("#choose-folder", folder);
    await allChecked(page, expected.length);
    assert.deepEqual(await page.$$eval("section.file h2", (headings) => headings.map((h) => h.textContent)), expected);
    const dropped = fs.readFileSync(path.join(examples, "chorale-findings.musicxml"), "utf8");
    await page.evaluate((text) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([text], "dropped.musicxml"));
        document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, dropped);
    await allChecked(page, expected.length + 1);
    assert.equal(await page.textContent("section.file:last-child h2"), "dropped.musicxml");
    assert.equal(await page.locator("section.file:last-child .finding").count(),
        nativeJson(examples, ["chorale-findings.musicxml"]).summary.findings);
    // A folder without scores gets the tool's error.
    fs.mkdirSync(path.join(scratch, "empty"));
    fs.writeFileSync(path.join(scratch, "empty/notes.txt"), "not a score");
    await page.setInputFiles("#choose-folder", path.join(scratch, "empty"));
    await allChecked(page, expected.length + 2);
    assert.equal(await page.textContent("section.file:last-child h2"), "empty");
    assert.equal(await page.textContent("section.file:last-child ul.errors li"), `error: ${nativeJson(scratch, ["empty"]).files[0].errors[0]}`);
    onlyThePage();
    await context.close();
});

test("the page answers at once while a large score is checked, and hostile scores get their errors", async (t) => {
    const large = path.join(scratch, "large.musicxml");
    fs.writeFileSync(large, largeScore(6, 1500, 50));
    // Beyond the importer's limits, and nested deeper than any score: an error line each.
    const hostile = {
        "too-many-measures.musicxml": `<score-partwise><part-list><score-part id="P1"><part-name>A</part-name></score-part></part-list><part id="P1">${"<measure/>".repeat(40000)}</part></score-partwise>`,
        "nested.musicxml": `<score-partwise>${"<a>".repeat(200000)}${"</a>".repeat(200000)}</score-partwise>`,
    };
    for (const [name, text] of Object.entries(hostile)) fs.writeFileSync(path.join(scratch, name), text);
    const { context, page, errors, onlyThePage } = await open();
    await page.evaluate(() => {
        window.longestPause = 0;
        let last = performance.now();
        window.ticker = setInterval(() => {
            const now = performance.now();
            window.longestPause = Math.max(window.longestPause, now - last);
            last = now;
        }, 20);
    });
    await page.setInputFiles("#choose-files", [large, ...Object.keys(hostile).map((name) => path.join(scratch, name))]);
    await allChecked(page, 3);
    assert.equal(await page.locator("section.file.findings").count(), 1, await page.textContent("section.file"));
    for (const name of Object.keys(hostile)) {
        const section = page.locator("section.file.failed", { has: page.locator("h2", { hasText: name }) });
        assert.deepEqual(await section.locator("ul.errors li").allTextContents(),
            [`error: ${nativeJson(scratch, [name]).files[0].errors[0]}`], name);
    }
    await page.waitForSelector(".measure-group.drawn", { timeout: 120000 });
    const longestPause = await page.evaluate(() => window.longestPause);
    t.diagnostic(`the longest pause of a 20 ms timer: ${Math.round(longestPause)} ms`);
    assert.ok(longestPause < 500, `the page did not answer for ${Math.round(longestPause)} ms`);
    assert.equal(await page.locator(".finding").count(), nativeJson(scratch, ["large.musicxml"]).summary.findings);
    assert.deepEqual(errors, []);
    onlyThePage();
    await context.close();
});
