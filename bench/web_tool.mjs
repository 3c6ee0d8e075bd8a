// The time the tool module of the web page takes under node on a folder of scores, for the
// benchmarks' ratio to the native tool: once over the whole folder in one run (the native
// tool's work), and once with a run per score (as the page checks them). The folder is put in
// the module's file system first, outside the times; the module is made anew for each.
// Prints: "folder SECONDS per-score SECONDS compile SECONDS" and the folder run's summary line.
// Usage: node web_tool.mjs MODULE.js CHECK_WORKER.js FOLDER
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

const [modulePath, workerPath, folder] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const { run, printed } = require(path.resolve(workerPath));
const names = fs.readdirSync(folder).sort();

async function made() {
    const start = performance.now();
    const tool = await require(path.resolve(modulePath))();
    tool.FS.mkdirTree("/scores");
    for (const name of names) tool.FS.writeFile(`/scores/${name}`, fs.readFileSync(path.join(folder, name)));
    tool.FS.chdir("/scores");
    return { tool, compile: (performance.now() - start) / 1000 };
}

function timed(work) {
    const start = performance.now();
    work();
    return (performance.now() - start) / 1000;
}

const whole = await made();
let summary = "";
const folderSeconds = timed(() => {
    if (run(whole.tool, ["-j", "1", "."]) > 1) throw new Error(printed(whole.tool, 1));
    summary = printed(whole.tool, 0).trim().split("\n").pop();
});
const each = await made();
const perScoreSeconds = timed(() => {
    for (const name of names) if (run(each.tool, ["--format", "json", name]) > 1) throw new Error(printed(each.tool, 1));
});
console.log(`folder ${folderSeconds.toFixed(3)} per-score ${perScoreSeconds.toFixed(3)} compile ${whole.compile.toFixed(3)}`);
console.log(summary);
