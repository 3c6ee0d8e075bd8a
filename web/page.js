// The web page. Each score chosen or dropped is checked in a worker by the tool compiled to
// WebAssembly (check_worker.js: `holdsync --format json --fix`), listed per measure from the
// tool's JSON with the tool's own text for each finding, drawn by the engraving library in a
// worker of its own (draw_worker.js) and marked here as the HTML report marks it; the
// corrected copies are the tool's bytes. Nothing is fetched or sent: the page is whole.
(() => {
    "use strict";
    const facts = JSON.parse(document.getElementById("holdsync-facts").textContent);
    // At most one score larger than this is checked at a time, so that two large scores never
    // ask for the module's whole memory at once.
    const largeScore = 8 << 20;
    // A check that takes longer is stopped, so that a score never holds a worker for ever.
    const timeLimitMs = facts.time_limit_seconds * 1000;
    const workerCount = Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1));

    const scoresList = document.getElementById("scores");
    const progress = document.getElementById("progress");
    const progressBar = document.getElementById("progress-bar");
    const progressText = document.getElementById("progress-text");
    const summary = document.getElementById("summary");
    const legend = document.getElementById("legend");
    const copies = document.getElementById("copies");
    const archiveStatus = document.getElementById("archive-status");

    const scores = [];  // every score of the page, in the order given
    const waiting = [];
    const workers = [];
    let nextId = 0;

    const { element, problems } = HoldsyncPageOutcome;

    // A worker made of scripts the page carries (the report's excerpt code among them, which
    // the page also runs itself).
    function workerOf(scriptIds) {
        const source = scriptIds.map((id) => document.getElementById(id).textContent).join("\n;\n");
        return new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
    }

    // ---- The scores given: chosen files, chosen folders, dropped files and folders.

    const extensionOf = (path) => {
        const dot = path.lastIndexOf(".");
        return dot > path.lastIndexOf("/") ? path.slice(dot).toLowerCase() : "";
    };
    // A folder's scores, as the tool finds them: by extension, never in an unpacked archive's
    // META-INF folder, in name order; none gives the folder the tool's error.
    function folderScores(name, files) {
        const found = files
            .filter(({ path }) => facts.extensions.includes(extensionOf(path)) && !path.split("/").slice(1).includes("META-INF"))
            .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
        return found.length > 0 ? found : [{ file: null, path: name, error: facts.no_scores }];
    }

    function add(files) {
        for (const { file, path, error } of files) {
            const score = { id: nextId++, file, path, error, section: element("section", "file waiting") };
            score.section.dataset.file = path;
            score.section.append(element("h2", "", path), element("p", "file-status", "Waiting to be checked."));
            scoresList.append(score.section);
            scores.push(score);
            waiting.push(score);
        }
        showProgress();
        dispatch();
    }

    document.getElementById("choose-files").addEventListener("change", (event) => {
        add(Array.from(event.target.files, (file) => ({ file, path: file.name })));
        event.target.value = "";
    });
    document.getElementById("choose-folder").addEventListener("change", (event) => {
        const files = Array.from(event.target.files, (file) => ({ file, path: file.webkitRelativePath || file.name }));
        add(folderScores(files.length > 0 ? files[0].path.split("/")[0] : "the folder chosen", files));
        event.target.value = "";
    });

    // All the files under a dropped folder, with their paths from the folder's name.
    async function filesUnder(entry) {
        if (entry.isFile) return [{ file: await new Promise((resolve, reject) => entry.file(resolve, reject)), path: entry.fullPath.slice(1) }];
        const reader = entry.createReader();
        const found = [];
        for (;;) {
            const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
            if (batch.length === 0) return found;
            for (const child of batch) found.push(...(await filesUnder(child)));
        }
    }

    document.addEventListener("dragover", (event) => {
        event.preventDefault();
        document.body.classList.add("dragging");
    });
    document.addEventListener("dragleave", (event) => {
        if (!event.relatedTarget) document.body.classList.remove("dragging");
    });
    document.addEventListener("drop", async (event) => {
        event.preventDefault();
        document.body.classList.remove("dragging");
        // The items must be taken while the drop is being handled.
        const dropped = Array.from(event.dataTransfer.items).filter((item) => item.kind === "file").map((item) =>
            ({ entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null, file: item.getAsFile() }));
        for (const { entry, file } of dropped) {
            if (entry && entry.isDirectory) {
                try {
                    add(folderScores(entry.name, await filesUnder(entry)));
                } catch (error) {
                    add([{ file: null, path: entry.name, error: `cannot read the folder: ${error.message}` }]);
                }
            } else if (file) {
                add([{ file, path: file.name }]);
            }
        }
    });

    // ---- Checking: a few workers, one score each at a time.

    function dispatch() {
        for (;;) {
            const largeBusy = workers.some((w) => w.score && w.score.file && w.score.file.size > largeScore);
            const index = waiting.findIndex((s) => !largeBusy || !s.file || s.file.size <= largeScore);
            if (index < 0) return;
            let worker = workers.find((w) => !w.score);
            if (!worker && workers.length < workerCount) {
                worker = { thread: workerOf(["holdsync-tool", "holdsync-check-worker"]), score: null, timer: 0 };
                worker.thread.onmessage = ({ data }) => checked(worker, data);
                worker.thread.onerror = (event) => {
                    event.preventDefault();
                    stop(worker, `the checking worker stopped: ${event.message}`);
                };
                workers.push(worker);
            }
            if (!worker) return;
            start(worker, waiting.splice(index, 1)[0]);
        }
    }

    async function start(worker, score) {
        worker.score = score;
        score.section.className = "file checking";
        score.section.querySelector(".file-status").textContent = "Checking...";
        showProgress();
        const refuse = (error) => {
            worker.score = null;
            finish(score, { status: 2, errors: error });
            dispatch();
        };
        if (!score.file) return refuse(score.error);
        if (score.file.size > facts.file_limit) return refuse(`the file is larger than the limit of ${facts.file_limit} bytes`);
        let bytes;
        try {
            bytes = await score.file.arrayBuffer();
        } catch (error) {
            return refuse(`cannot read the file: ${error.message}`);
        }
        worker.timer = setTimeout(() => stop(worker, `the check took longer than ${facts.time_limit_seconds} seconds and was stopped`), timeLimitMs);
        worker.thread.postMessage({ kind: "check", id: score.id, path: score.path, bytes }, [bytes]);
    }

    function checked(worker, reply) {
        if (!worker.score || reply.id !== worker.score.id) return;
        clearTimeout(worker.timer);
        const score = worker.score;
        worker.score = null;
        // A module's memory never shrinks: one that took a large score, or ran out, is let go.
        if (score.file.size > largeScore || reply.status < 0) {
            worker.thread.terminate();
            workers.splice(workers.indexOf(worker), 1);
        }
        finish(score, reply);
        dispatch();
    }

    // A worker that failed or took too long: its score gets the reason, a new worker the rest.
    function stop(worker, reason) {
        clearTimeout(worker.timer);
        worker.thread.terminate();
        workers.splice(workers.indexOf(worker), 1);
        if (worker.score) finish(worker.score, { status: -1, errors: reason });
        dispatch();
    }

    // ---- One checked score, as the tool's JSON tells it.

    function finish(score, reply) {
        score.reply = reply;
        let file = null;
        try {
            file = reply.status >= 0 && reply.json ? JSON.parse(reply.json).files[0] : null;
        } catch (error) {
            reply.errors = `the tool's output could not be read: ${error.message}`;
        }
        score.outcome = file;
        const section = element("section", "file");
        section.dataset.file = score.path;
        section.append(element("h2", "", score.path));
        if (!file) {
            section.classList.add("failed");
            section.append(element("p", "file-status", "Could not be checked."), problems("error", [reply.errors || "the check failed"]));
        } else {
            HoldsyncPageOutcome.show(section, score, file, reply, { download, draw: observe });
        }
        score.section.replaceWith(section);
        score.section = section;
        showProgress();
    }

    function showProgress() {
        const done = scores.filter((s) => s.reply).length;
        const checking = workers.filter((w) => w.score).map((w) => w.score.path);
        progress.hidden = scores.length === 0;
        progressBar.max = Math.max(1, scores.length);
        progressBar.value = done;
        progressText.textContent = done === scores.length
            ? `${done} of ${scores.length} ${scores.length === 1 ? "score" : "scores"} checked.`
            : `${done} of ${scores.length} checked; checking ${checking.join(", ")}`;
        const outcomes = scores.filter((s) => s.reply);
        const failed = outcomes.filter((s) => !s.outcome || s.outcome.errors.length > 0).length;
        const findings = outcomes.reduce((sum, s) => sum + (s.outcome ? s.outcome.findings.length : 0), 0);
        const withFindings = outcomes.filter((s) => s.outcome && s.outcome.findings.length > 0).length;
        summary.textContent = outcomes.length === 0 ? "" :
            (findings === 0 ? `No findings in ${outcomes.length - failed} of ${outcomes.length} scores` :
                `${findings} ${findings === 1 ? "finding" : "findings"} in ${withFindings} of ${outcomes.length} scores`) +
            (failed > 0 ? `; ${failed} could not be checked.` : ".");
        legend.hidden = findings === 0;
        copies.hidden = !scores.some((s) => s.reply && s.reply.copy);
    }

    // ---- Downloads.

    function download(name, bytes, type) {
        const link = element("a");
        link.href = URL.createObjectURL(new Blob([bytes], { type }));
        link.download = name;
        document.body.append(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }

    // Every corrected copy in one archive, at its score's path, each path once.
    document.getElementById("download-all").addEventListener("click", () => {
        const taken = new Set();
        const all = [];
        for (const score of scores) {
            if (!score.reply || !score.reply.copy) continue;
            const folder = score.path.includes("/") ? score.path.slice(0, score.path.lastIndexOf("/") + 1) : "";
            let path = folder + score.reply.copy.name;
            for (let n = 2; taken.has(path); ++n) path = `${folder}${n}/${score.reply.copy.name}`;
            taken.add(path);
            all.push({ path, bytes: score.reply.copy.bytes });
        }
        const button = document.getElementById("download-all");
        button.disabled = true;
        archiveStatus.textContent = "Packing the copies...";
        const packer = workerOf(["holdsync-tool", "holdsync-check-worker"]);
        packer.onmessage = ({ data }) => {
            packer.terminate();
            button.disabled = false;
            archiveStatus.textContent = data.bytes ? "" : `The copies could not be packed: ${data.error || data.errors}`;
            if (data.bytes) download("corrected-copies.zip", data.bytes, "application/zip");
        };
        packer.postMessage({ kind: "archive", id: 0, copies: all });
    });

    // ---- Drawing: each measure with findings when it comes into view, one at a time.

    const drawQueue = [];
    let drawer = null;
    let drawing = null;  // the group being drawn, and the timer that stops it

    const observer = new IntersectionObserver((entries) => {
        for (const entry of entries) {
            if (!entry.isIntersecting) continue;
            observer.unobserve(entry.target);
            drawQueue.push(entry.target);
        }
        drawNext();
    }, { rootMargin: "300px 0px" });

    function observe(group, excerpt) {
        group.holdsyncExcerpt = excerpt;
        observer.observe(group);
    }

    function drawNext() {
        if (drawing || drawQueue.length === 0) return;
        drawQueue.sort((a, b) => (a.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
        const group = drawQueue.shift();
        const excerpt = group.holdsyncExcerpt;
        if (!drawer) {
            drawer = workerOf(["holdsync-engraver", "holdsync-excerpt", "holdsync-draw-worker"]);
            drawer.onmessage = ({ data }) => drawn(data);
            drawer.onerror = (event) => {
                event.preventDefault();
                stopDrawing(`the drawing worker stopped: ${event.message}`);
            };
        }
        drawing = {
            group,
            position: excerpt.measure - excerpt.first,
            timer: setTimeout(() => stopDrawing(`drawing took longer than ${facts.time_limit_seconds} seconds`), timeLimitMs),
        };
        drawer.postMessage({ excerpt: excerpt.text });
    }

    // The drawing worker failed or took too long: its excerpt gets the reason, a new worker the rest.
    function stopDrawing(reason) {
        drawer.terminate();
        drawer = null;
        if (drawing) {
            clearTimeout(drawing.timer);
            notDrawn(drawing.group, reason);
            drawing = null;
        }
        drawNext();
    }

    function drawn(reply) {
        clearTimeout(drawing.timer);
        const { group, position } = drawing;
        drawing = null;
        try {
            if (reply.error) throw new Error(reply.error);
            const svg = new DOMParser().parseFromString(reply.svg, "image/svg+xml").documentElement;
            if (svg.localName !== "svg") throw new Error("the drawing could not be read");
            const excerpt = group.querySelector(".excerpt");
            excerpt.replaceChildren(document.importNode(svg, true));
            HoldsyncExcerpt.markAll(excerpt.firstChild, position, group, reply.staffNames);
            group.classList.add("drawn");
        } catch (error) {
            notDrawn(group, error.message);
        }
        drawNext();
    }

    function notDrawn(group, reason) {
        group.classList.add("not-drawn");
        group.querySelector(".excerpt").textContent = `The excerpt could not be drawn: ${reason}`;
    }

    HoldsyncPageOutcome.showRules(document.getElementById("rules"), facts.rules);
})();
