// The drawing worker of the web page. The engraving library and the report's excerpt code
// (whose scripts come before this one) lay out each excerpt here, as the HTML report lays it
// out, so that a large score never holds up the page; the page marks the staves in the drawing.
// A request names its score by key and the measure to draw, and carries the score's text when
// the worker has another score loaded; the answer is the excerpt's SVG text and the measure's
// place in it, or why it could not be drawn, and the key of the score the worker now holds.
"use strict";

const ready = new Promise((resolve) => {
    if (verovio.module.calledRun) resolve();
    else verovio.module.onRuntimeInitialized = resolve;
});
let toolkit = null;
let loaded = null;
let measureCount = 0;  // of the loaded score

self.onmessage = async ({ data }) => {
    await ready;
    const reply = {};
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
            measureCount = HoldsyncExcerpt.countMeasures(data.score);
        }
        const { first, last } = HoldsyncExcerpt.range(data.measure, measureCount);
        reply.svg = HoldsyncExcerpt.render(toolkit, first, last);
        reply.position = data.measure - first;
    } catch (error) {
        reply.error = error && error.message ? error.message : String(error);
    }
    reply.loaded = loaded;
    self.postMessage(reply);
};
