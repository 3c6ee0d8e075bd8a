// Converts MusicXML scores (.musicxml, .xml, .mxl) to Humdrum **kern and to MEI with the
// engraving library, a converter written elsewhere: each score is loaded as the library loads
// MusicXML for Humdrum (the input format "musicxml-hum"), then written out with getHumdrum()
// and getMEI(). The differential test holds the tool's findings on the copies to those on the
// originals.
// Usage: node convert.mjs OUTPUT_FOLDER SCORE...   (writes NAME.krn and NAME.mei for each)
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const library = path.join(here, "..", "..", "node_modules", "verovio", "dist");
const { default: createModule } = await import(path.join(library, "verovio-module-hum.mjs"));
const { VerovioToolkit } = await import(path.join(library, "verovio.mjs"));

const [output, ...scores] = process.argv.slice(2);
if (!output || scores.length === 0) {
    console.error("usage: node convert.mjs OUTPUT_FOLDER SCORE...");
    process.exit(2);
}
fs.mkdirSync(output, { recursive: true });
const toolkit = new VerovioToolkit(await createModule());
toolkit.setOptions({ inputFrom: "musicxml-hum" });
let failed = 0;
for (const score of scores) {
    const bytes = fs.readFileSync(score);
    const loaded = score.toLowerCase().endsWith(".mxl")
        ? toolkit.loadZipDataBuffer(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
        : toolkit.loadData(bytes.toString("utf8"));
    if (!loaded) {
        console.error(`${score}: the engraving library could not read it`);
        failed += 1;
        continue;
    }
    const name = path.basename(score).replace(/\.[^.]*$/, "");
    fs.writeFileSync(path.join(output, `${name}.krn`), toolkit.getHumdrum());
    fs.writeFileSync(path.join(output, `${name}.mei`), toolkit.getMEI());
}
process.exit(failed === 0 ? 0 : 1);
