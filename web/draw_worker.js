// The drawing worker of the web page. The engraving library's build that reads Humdrum
// besides, with its toolkit, and the report's excerpt code (whose scripts come before this one)
// lay out each excerpt here, as the HTML report lays it out, so that a large score never
// holds up the page; the page marks the staves in the drawing. A request names its score by
// key and the measure to draw, and carries the score's text when the worker has another score
// loaded; the answer is the excerpt's SVG text, the measure's place in it and what the drawing
// calls each staff, or why it could not be drawn, and the key of the score the worker now holds.
const engraver = createVerovioModule();
let toolkit = null;
let loaded = null;
let survey = null;  // of the loaded score

self.onmessage = async ({ data }) => {
    const reply = {};
    try {
        if (!toolkit) {
            toolkit = new VerovioToolkit(await engraver);
            toolkit.setOptions(HoldsyncExcerpt.toolkitOptions);
        }
        if (loaded !== data.key) {
            loaded = null;
            if (typeof data.score !== "string") throw new Error("the score was not sent");
            if (!toolkit.loadData(data.score)) throw new Error("the engraving library could not read the score");
            loaded = data.key;
            survey = HoldsyncExcerpt.survey(data.score, () => toolkit.getMEI());
        }
        const { first, last } = HoldsyncExcerpt.range(data.measure, survey.measures);
        reply.svg = HoldsyncExcerpt.render(toolkit, first, last);
        reply.position = data.measure - first;
        reply.staffNames = survey.staffNames;
    } catch (error) {
        reply.error = error && error.message ? error.message : String(error);
    }
    reply.loaded = loaded;
    self.postMessage(reply);
};
