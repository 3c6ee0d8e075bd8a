// One checked score in the web page, from the tool's JSON for it (files[0] of
// `holdsync --format json --fix`), in the HTML report's markup: its errors and warnings, one
// group per measure in measure order with its findings (the report's text for each) and its
// findings judged intended collapsed, the measures with intended findings only collapsed
// after, each group drawn when it comes into view, and the corrected copy. Fields the JSON
// lacks (a run of the plug-in's rule alone names no rule or level) are left out; text from the
// score is only ever text in the page, never markup.
const HoldsyncPageOutcome = (() => {
    "use strict";

    function element(tag, className, text) {
        const made = document.createElement(tag);
        if (className) made.className = className;
        if (text !== undefined) made.textContent = text;
        return made;
    }

    function problems(kind, lines) {
        const list = element("ul", `${kind}s`);
        for (const line of lines) {
            const item = element("li");
            item.append(element("span", "kind", `${kind}:`), ` ${line}`);
            list.append(item);
        }
        return list;
    }

    const counted = (count, one, many) => `${count} ${count === 1 ? one : many}`;
    const cellKey = (finding) => `${finding.measure}/${finding.staff}`;

    // A finding, or a finding judged intended, as an item of its measure's group, with the
    // attributes the report gives it; `text` is the report's text for it.
    function item(path, finding, text, intended) {
        const made = element("li", intended ? "intended-finding" : "finding", text);
        Object.assign(made.dataset, {
            file: path,
            rule: finding.rule || "",
            level: intended ? "intended" : finding.level || "warning",
            measure: String(finding.measure),
            staff: String(finding.staff),
            staffName: finding.staff_name,
        });
        if (intended) made.dataset.reason = finding.reason;
        if (finding.line) made.append(element("span", "line", ` (line ${finding.line})`));
        return made;
    }

    // The groups of the findings and intended findings, in measure order.
    function measureGroups(score, file, texts, page) {
        const notFixed = new Map((file.remaining || []).map((left) => [cellKey(left), left.reason]));
        const groups = new Map();
        const groupOf = (finding) => {
            if (!groups.has(finding.measure)) {
                const group = element("section", "measure-group");
                Object.assign(group.dataset, { file: score.path, measure: String(finding.measure) });
                const number = finding.measure_number === "" ? "no number" : `number ${finding.measure_number}`;
                group.append(element("h3", "", `Measure ${finding.measure} (${number})`),
                    element("div", "excerpt", "The excerpt is drawn when it comes into view."));
                groups.set(finding.measure, { group, findings: null, intended: null, count: 0 });
            }
            return groups.get(finding.measure);
        };
        file.findings.forEach((finding, index) => {
            const held = groupOf(finding);
            if (!held.findings) held.findings = held.group.appendChild(element("ul", "group-findings"));
            const listed = held.findings.appendChild(item(score.path, finding, texts.findings[index], false));
            const reason = notFixed.get(cellKey(finding));
            if (reason !== undefined) listed.append(element("span", "not-fixed", ` Not fixed: ${reason}`));
        });
        (file.intended || []).forEach((finding, index) => {
            const held = groupOf(finding);
            if (!held.intended) {
                const details = held.group.appendChild(element("details", "intended"));
                details.append(element("summary"));
                held.intended = details.appendChild(element("ul"));
            }
            held.intended.append(item(score.path, finding, texts.intended[index], true));
            held.count += 1;
            held.intended.parentNode.firstChild.textContent = `${held.count} judged intended`;
        });
        const shown = element("div", "measures");
        const quiet = element("details", "intended-measures");
        let quietCount = 0;
        for (const measure of Array.from(groups.keys()).sort((a, b) => a - b)) {
            const { group, findings } = groups.get(measure);
            if (findings) shown.append(group);
            else {
                quiet.append(group);
                quietCount += 1;
            }
            const excerpt = (score.reply.excerpts || []).find((cut) => cut.measure === measure);
            if (excerpt && typeof excerpt.text === "string") page.draw(group, excerpt);
            else group.querySelector(".excerpt").remove();
        }
        if (quietCount > 0) {
            quiet.prepend(element("summary", "", `${counted(quietCount, "measure", "measures")} with findings judged intended only`));
            shown.append(quiet);
        }
        return shown;
    }

    // Fills the score's section; `page` gives download(name, bytes, type) and draw(group, excerpt),
    // which draws the measure's group when it comes into view.
    function show(section, score, file, reply, page) {
        const texts = reply.texts || { findings: [], intended: [], remaining: [] };
        const findings = file.findings.length;
        const intended = (file.intended || []).length;
        const state = file.errors.length > 0 ? "failed" : findings > 0 ? "findings" : "checked";
        section.classList.add(state);
        section.append(element("p", "file-status", state === "failed" ? "Could not be checked." :
            (findings > 0 ? `${counted(findings, "finding", "findings")}.` : "No fermata inconsistencies were found.") +
            (intended > 0 ? ` ${counted(intended, "finding", "findings")} judged intended.` : "")));
        const errors = file.errors.concat(reply.excerptsError ? [`the score cannot be drawn: ${reply.excerptsError}`] : [],
            reply.notDrawn || []);
        if (errors.length > 0) section.append(problems("error", errors));
        if (file.warnings.length > 0) section.append(problems("warning", file.warnings));
        if (reply.copy) {
            const copy = element("p", "copy", `Corrected copy: ${file.fixed.length} fixed, ${file.remaining.length} remaining. `);
            const button = element("button", "download", `Download ${reply.copy.name}`);
            button.type = "button";
            button.addEventListener("click", () => page.download(reply.copy.name, reply.copy.bytes, "application/octet-stream"));
            copy.append(button);
            section.append(copy);
            // What the copy has that the score had not: shown here, as no finding of the score's
            // carries it.
            const cells = new Set(file.findings.map(cellKey));
            const copyOnly = (file.remaining || []).map((left, index) => [left, texts.remaining[index]])
                .filter(([left]) => !cells.has(cellKey(left)));
            if (copyOnly.length > 0)
                section.append(problems("remaining", copyOnly.map(([left, text]) => `${text}: ${left.reason}`)));
        }
        if (findings + intended > 0) section.append(measureGroups(score, file, texts, page));
    }

    // What the tool says of each of its rules and judgements: its page as --explain prints it,
    // whose first paragraph is its heading.
    function showRules(holder, rules) {
        for (const rule of rules) {
            const described = element("section", "rule");
            described.dataset.rule = rule.id;
            const [heading, ...paragraphs] = rule.explanation.split(/\n{2,}/);
            described.append(element("h3", "", heading));
            for (const paragraph of paragraphs) described.append(element("p", "", paragraph));
            holder.append(described);
        }
        holder.hidden = rules.length === 0;
    }

    return { element, problems, show, showRules };
})();
