// Builds holdsync.html: the page's template with every script and style inside it, and what
// the page tells before it runs the tool (the score extensions, the file limit, the version,
// the rules and their explanations) asked of the tool module itself, so that a format, an
// option or a rule the tool gains reaches the page without a change to it.
// Usage: node assemble.mjs OUT.html TIME_LIMIT_SECONDS MEMORY_LIMIT_MIB NAME=FILE...
//   with the names of page.html's @NAME@ places: TEMPLATE, TOOL, CHECK_WORKER, ENGRAVER,
//   ENGRAVER_TOOLKIT, DRAW_WORKER, REPORT_SCRIPT, OUTCOME_SCRIPT, PAGE_SCRIPT, REPORT_STYLE,
//   PAGE_STYLE.
import { createHash } from "node:crypto";
import fs from "node:fs";
import { createRequire } from "node:module";

const [out, timeLimit, memoryLimit, ...named] = process.argv.slice(2);
const files = Object.fromEntries(named.map((pair) => [pair.slice(0, pair.indexOf("=")), pair.slice(pair.indexOf("=") + 1)]));
const text = (name) => fs.readFileSync(files[name], "utf8");
const require = createRequire(import.meta.url);

// Every script the page runs must leave its element whole.
function inlined(name) {
    const source = text(name);
    if (/<\/script|<!--/i.test(source)) throw new Error(`${files[name]} holds text that would end its <script> early`);
    return source;
}

// The engraving library's build that reads Humdrum, a module, and its toolkit's module, as one
// classic script for the drawing worker: a page opened from file:// cannot start a module
// worker. Their exports go, and the module's own address (asked only to find files beside it,
// and it has none) is the worker's. Any other shape of the library stops the build.
function classicEngraver(module, toolkit) {
    const replaced = (text, pattern, by, count, what) => {
        const found = text.match(pattern) || [];
        if (found.length !== count) throw new Error(`the engraving library's ${what} is not of the shape known (${found.length} of ${pattern})`);
        return text.replace(pattern, by);
    };
    return replaced(replaced(module, /\bexport default createVerovioModule;/g, "", 1, "module"), /\bimport\.meta\.url\b/g,
        "self.location.href", 2, "module") + "\n" + replaced(toolkit, /^export \{[^}]*\};$/gm, "", 1, "toolkit");
}

// A worker's script, carried as the text of an element the page does not run. The library's
// strings hold "</script" (written "<\/script", the same string, so that the element is whole)
// and its module as raw bytes, which the HTML parser keeps but for a zero, which it makes
// U+FFFD and the library's decoder takes back to a zero.
function carried(name, source = text(name)) {
    if (/<!--/.test(source)) throw new Error(`${files[name]} holds text that would change how its element is read`);
    return source.replace(/<\/(script)/gi, "<\\/$1");
}

// What the tool module tells of itself.
async function askTheTool() {
    const { run, printed } = require(files.CHECK_WORKER);
    const tool = await require(files.TOOL)();
    tool._HoldsyncFacts();
    const facts = JSON.parse(printed(tool, 0));
    if (run(tool, ["--version"]) !== 0) throw new Error("the tool module does not run");
    const version = printed(tool, 0).trim();
    // What the tool says of a folder without scores.
    tool.FS.mkdir("/empty");
    run(tool, ["--format", "json", "/empty"]);
    const noScores = JSON.parse(printed(tool, 0)).files[0].errors[0];
    // Each rule's and judgement's page, as `holdsync --explain ID` prints it.
    for (const rule of facts.rules) {
        if (run(tool, ["--explain", rule.id]) !== 0) throw new Error(`holdsync --explain ${rule.id}: ${printed(tool, 1)}`);
        rule.explanation = printed(tool, 0).trim();
    }
    return { ...facts, version, no_scores: noScores };
}

const mib = (bytes) => `${Math.round(bytes / 1048576)} MiB`;
const facts = { ...(await askTheTool()), time_limit_seconds: Number(timeLimit), memory_limit_mib: Number(memoryLimit) };
const places = {
    FACTS: JSON.stringify(facts).replace(/</g, "\\u003c"),
    ACCEPT: facts.extensions.join(","),
    ACCEPTED: `Scores: ${facts.extensions.join(", ")}, or folders of them.`,
    LIMITS: `Each score is checked with the tool's own limits and the page's: files up to ${mib(facts.file_limit)}, ` +
        `at most ${memoryLimit} MiB of memory and ${timeLimit} seconds for each check. A score beyond them gets an ` +
        `error line, and the others go on.`,
    VERSION: facts.version,
    REPORT_STYLE: text("REPORT_STYLE"),
    PAGE_STYLE: text("PAGE_STYLE"),
};
for (const name of ["TOOL", "CHECK_WORKER", "DRAW_WORKER"]) places[name] = carried(name);
places.ENGRAVER = carried("ENGRAVER", classicEngraver(text("ENGRAVER"), text("ENGRAVER_TOOLKIT")));
for (const name of ["REPORT_SCRIPT", "OUTCOME_SCRIPT", "PAGE_SCRIPT"]) places[name] = inlined(name);
const escaped = (value) => value.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
for (const name of ["ACCEPT", "ACCEPTED", "LIMITS", "VERSION"]) places[name] = escaped(places[name]);

let page = text("TEMPLATE").replace(/@([A-Z_]+)@/g, (place, name) => {
    if (name === "CSP") return place;
    if (!(name in places)) throw new Error(`page.html has an unknown place ${place}`);
    return places[name];
});
// Only the page's own scripts run: each is allowed by its hash, and no other inline script or
// event handler attribute would be. The workers are made from the page's text as blobs.
const hashes = Array.from(page.matchAll(/<script(?: id="[^"]*")?>([\s\S]*?)<\/script>/g),
    (match) => `'sha256-${createHash("sha256").update(match[1]).digest("base64")}'`);
const policy = `default-src 'none'; script-src ${hashes.join(" ")} 'wasm-unsafe-eval'; worker-src blob:; ` +
    "style-src 'unsafe-inline'; img-src data:; font-src data:";
page = page.replace("@CSP@", policy);
fs.writeFileSync(out, page);
console.log(`${out}: ${(page.length / 1048576).toFixed(1)} MiB, ${facts.version}, scores ${facts.extensions.join(" ")}`);
