// The drawing worker of the web page. The engraving library's build that reads Humdrum
// besides, with its toolkit, and the report's excerpt code (whose scripts come before this one)
// lay out each excerpt here, as the HTML report lays it out, so that drawing never holds up
// the page; the page marks the staves in the drawing. A request carries the excerpt, a score
// of its own that the tool cut out of the score; the answer is its SVG text and what the
// drawing calls each staff, or why it could not be drawn.
const engraver = createVerovioModule();
let toolkit = null;

self.onmessage = async ({ data }) => {
    const reply = {};
    try {
        if (!toolkit) {
            toolkit = new VerovioToolkit(await engraver);
            toolkit.setOptions(HoldsyncExcerpt.toolkitOptions);
        }
        if (typeof data.excerpt !== "string") throw new Error("the excerpt was not sent");
        Object.assign(reply, HoldsyncExcerpt.draw(toolkit, data.excerpt));
    } catch (error) {
        reply.error = error && error.message ? error.message : String(error);
    }
    self.postMessage(reply);
};
