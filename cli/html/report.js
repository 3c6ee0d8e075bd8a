// Draws each excerpt when it comes into view, with the one engraving toolkit the page
// carries. In the report an excerpt is a score of its own that the tool cut out of the score
// (the measure with one either side): it is loaded and laid out whole on one system, and each
// staff it speaks of is marked in the measure it was cut for (its data-marked: the middle one,
// or the first at the start of the score). An excerpt is a finding of its own (article.finding)
// or a measure's group of findings (section.measure-group); each element inside it with a
// data-staff marks that staff.

// How one excerpt is drawn and marked, for the report below and for the web page, which lays
// excerpts out in a worker (no document there) and marks them in the page.
const HoldsyncExcerpt = (() => {
    "use strict";
    const svgNs = "http://www.w3.org/2000/svg";
    const toolkitOptions = {
        breaks: "none",
        adjustPageHeight: true,
        adjustPageWidth: true,
        header: "none",
        footer: "none",
        scale: 45,
        svgAdditionalAttribute: ["staff@n"],
    };

    // The tags that tell a score's staves, in order, outside comments, CDATA sections,
    // processing instructions and the document type: closing or not, the name without a
    // prefix, the attributes.
    const surveyedTags = /<!\-\-[\s\S]*?\-\->|<!\[CDATA\[[\s\S]*?\]\]>|<\?[\s\S]*?\?>|<!DOCTYPE[^[>]*(?:\[[\s\S]*?\])?\s*>|<(\/?)(?:[\w.-]+:)?(score-partwise|score-timewise|score|scoreDef|staffDef)(?=[\s/>])((?:[^>"']|"[^"]*"|'[^']*')*)>/g;

    // What an excerpt's drawing calls each staff (staves are numbered from 1 in score order, as
    // the tool numbers them): null for MusicXML, where each staff keeps its number. MEI, and the
    // MEI the library makes of Humdrum (`meiOf` gives it), lists the staves in its first score's
    // definitions. The text is scanned for those tags, not parsed, so that this runs in a
    // worker too, where there is no XML parser.
    function staffNamesOf(text, meiOf) {
        const source = text.trimStart().startsWith("<") ? text : meiOf();
        let score = "before";
        let definitions = "before";
        const staffNames = [];
        for (const [, closing, name, attributes] of source.matchAll(surveyedTags)) {
            if (!name) continue;
            if (name === "score-partwise" || name === "score-timewise") return null;
            const opens = !closing;
            const empty = attributes.trimEnd().endsWith("/");
            if (name === "score" && score !== "after") score = opens && !empty && score === "before" ? "inside" : "after";
            if (score !== "inside") continue;
            if (name === "scoreDef" && definitions !== "after")
                definitions = opens && !empty && definitions === "before" ? "inside" : "after";
            else if (name === "staffDef" && opens && definitions === "inside") {
                const n = /(?:^|\s)n\s*=\s*(?:"([^"]*)"|'([^']*)')/.exec(attributes);
                staffNames.push(n ? n[1] ?? n[2] : null);
            }
        }
        return staffNames;
    }

    function unionBox(elements) {
        let box = null;
        for (const element of elements) {
            const b = element.getBBox();
            if (!box) box = { x: b.x, y: b.y, right: b.x + b.width, bottom: b.y + b.height };
            else {
                box.x = Math.min(box.x, b.x);
                box.y = Math.min(box.y, b.y);
                box.right = Math.max(box.right, b.x + b.width);
                box.bottom = Math.max(box.bottom, b.y + b.height);
            }
        }
        return box;
    }

    // How a staff is marked: by what was found there.
    function kindOf(element) {
        const { level, rule } = element.dataset;
        if (level === "intended") return { name: "holdsync-intended", label: "intended" };
        if (rule === "misaligned-fermata") return { name: "holdsync-misaligned", label: "out of time" };
        if (level === "note") return { name: "holdsync-note", label: "note" };
        return { name: "holdsync-gap", label: "no fermata" };
    }

    // Colours the staff in the excerpt's measure, lays a box over its lines and labels it.
    function mark(svg, position, element, staffNames) {
        const { staff, staffName: name } = element.dataset;
        const drawn = staffNames ? staffNames[Number(staff) - 1] : staff;
        const kind = kindOf(element);
        const measure = svg.querySelectorAll("g.measure")[position];
        const staffGroup = measure &&
            Array.from(measure.querySelectorAll("g.staff")).find((s) => s.getAttribute("data-n") === drawn);
        if (!staffGroup) throw new Error(`staff ${staff} is not in the drawing`);
        staffGroup.classList.add("holdsync-gap", kind.name);
        const lines = Array.from(staffGroup.children).filter((c) => c.localName === "path");
        const box = unionBox(lines.length ? lines : [staffGroup]);
        const height = Math.max(box.bottom - box.y, 1);
        const pad = height / 4;
        const rect = document.createElementNS(svgNs, "rect");
        rect.setAttribute("class", "holdsync-gap-box");
        rect.setAttribute("x", box.x);
        rect.setAttribute("y", box.y - pad);
        rect.setAttribute("width", box.right - box.x);
        rect.setAttribute("height", height + 2 * pad);
        rect.setAttribute("stroke-width", height / 40);
        staffGroup.insertBefore(rect, staffGroup.firstChild);
        const label = document.createElementNS(svgNs, "text");
        label.setAttribute("class", "holdsync-gap-label");
        label.setAttribute("x", box.x + pad / 2);
        label.setAttribute("y", box.bottom + pad + height * 0.45);
        label.setAttribute("font-size", height * 0.45);
        label.setAttribute("stroke-width", height * 0.08);
        label.textContent = `${kind.label}: ${name}`;
        staffGroup.appendChild(label);
    }

    // Marks, in the drawing of the excerpt's measure at `position`, each staff the excerpt
    // speaks of: the excerpt itself when it names a staff, else every element inside it that
    // does; `staffNames` as draw gives them.
    function markAll(svg, position, excerpt, staffNames) {
        const marked = excerpt.matches("[data-staff]") ? [excerpt] : Array.from(excerpt.querySelectorAll("[data-staff]"));
        for (const element of marked) mark(svg, position, element, staffNames);
    }

    // Lays out an excerpt, a score of its own, whole on one system: its SVG text, and what its
    // drawing calls each staff.
    function draw(toolkit, text) {
        if (!toolkit.loadData(text)) throw new Error("the engraving library could not read the excerpt");
        const staffNames = staffNamesOf(text, () => toolkit.getMEI());
        return { svg: toolkit.renderToSVG(1), staffNames };
    }

    return { toolkitOptions, draw, markAll };
})();

// The report: every excerpt of the page, drawn as it comes into view.
(() => {
    "use strict";
    const excerpts = typeof document === "undefined" ? [] :
        Array.from(document.querySelectorAll("article.finding, section.measure-group"));
    if (excerpts.length === 0) return;
    const pageOrder = new Map(excerpts.map((excerpt, index) => [excerpt, index]));
    const status = document.getElementById("drawing-status");
    const queue = [];
    let toolkit = null;
    let scheduled = false;
    let drawn = 0;

    function showStatus() {
        if (status) status.textContent = `${drawn} of ${excerpts.length} excerpts drawn (each is drawn when it comes into view).`;
    }

    function draw(excerpt) {
        const holder = excerpt.dataset.score && document.getElementById(excerpt.dataset.score);
        if (!holder) throw new Error("the excerpt is not in the report");
        const { svg, staffNames } = HoldsyncExcerpt.draw(toolkit, JSON.parse(holder.textContent));
        const drawing = excerpt.querySelector(".excerpt");
        drawing.innerHTML = svg;
        HoldsyncExcerpt.markAll(drawing.querySelector("svg"), Number(holder.dataset.marked), excerpt, staffNames);
        excerpt.classList.add("drawn");
    }

    // One excerpt per task, in page order, so that the page stays responsive while it draws.
    function drawNext() {
        scheduled = false;
        if (!toolkit || queue.length === 0) return;
        queue.sort((a, b) => pageOrder.get(a) - pageOrder.get(b));
        const excerpt = queue.shift();
        try {
            draw(excerpt);
            drawn += 1;
        } catch (error) {
            excerpt.classList.add("not-drawn");
            excerpt.querySelector(".excerpt").textContent = `The excerpt could not be drawn: ${error.message}`;
        }
        showStatus();
        schedule();
    }

    function schedule() {
        if (!scheduled && toolkit && queue.length > 0) {
            scheduled = true;
            setTimeout(drawNext, 0);
        }
    }

    const observer = new IntersectionObserver((entries) => {
        for (const entry of entries) {
            if (!entry.isIntersecting) continue;
            observer.unobserve(entry.target);
            queue.push(entry.target);
        }
        schedule();
    }, { rootMargin: "300px 0px" });
    excerpts.forEach((excerpt) => observer.observe(excerpt));

    function start() {
        toolkit = new verovio.toolkit();
        toolkit.setOptions(HoldsyncExcerpt.toolkitOptions);
        showStatus();
        schedule();
    }
    // The build that reads Humdrum is a module: it runs after this script and says when it is ready.
    if (typeof verovio === "undefined" && document.querySelector("script[data-engraver]")) {
        document.addEventListener("holdsync-engraver-ready", start, { once: true });
        document.addEventListener("holdsync-engraver-failed", (event) => {
            if (status) status.textContent = `The engraving library could not start: ${event.detail}`;
        }, { once: true });
        return;
    }
    if (typeof verovio === "undefined") {
        if (status) status.textContent = "The engraving library is missing from this report; no excerpt can be drawn.";
        return;
    }
    if (verovio.module.calledRun) start();
    else verovio.module.onRuntimeInitialized = start;
})();
