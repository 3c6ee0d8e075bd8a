// The drawing worker of the web page. The engraving library and the report's excerpt code
// (whose scripts come before this one) lay out each excerpt here, as the HTML report lays it
// out, so that a large score never holds up the page; the page marks the staves in the drawing.
// A request names its score by key and carries the score's text when the worker has another
// score loaded; the answer is the excerpt's SVG text, or why it could not be drawn, and the
// key of the score the worker now holds.
"use strict";

const ready = new Promise((resolve) => {
    if (verovio.module.calledRun) resolve();
    else verovio.module.onRuntimeInitialized = resolve;
});
let toolkit = null;
let loaded = null;

self.onmessage = async ({ data }) => {
    await ready;
    const reply = { id: data.id };
    try {
        if (!toolkit) {
            toolkit = new verovio.toolkit();
            toolkit.setOptions(HoldsyncExcerpt.toolkitOptions);
        }
        if (loaded !== data.key) {
            loaded = null;
            if (typeof data.score !== "string") throw new Error("the score was not sent");
            if (!toolkit.loadData(data.score)) throw new Error("the engraving library could not read the score");
            loaded = data.key;
        }
        reply.svg = HoldsyncExcerpt.render(toolkit, data.first, data.last);
    } catch (error) {
        reply.error = error && error.message ? error.message : String(error);
    }
    reply.loaded = loaded;
    self.postMessage(reply);
};
