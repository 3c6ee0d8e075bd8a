// One checked score in the web page, from the tool's JSON for it (files[0] of
// `holdsync --format json --fix`): its errors and warnings, its findings grouped per measure
// with the tool's text for each, each group drawn when it comes into view, the findings judged
// intended (collapsed), and its corrected copy. Fields the JSON gains (a finding's rule and
// level, the intended list with reasons) show when they are there; text from the score is only
// ever text in the page, never markup.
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

    // The element of one finding, with the attributes the HTML report gives it; `text` is the
    // tool's description of it. A tool whose JSON names no rule has one, `defaultRule`.
    function findingElement(className, path, finding, text, defaultRule) {
        const article = element("article", className);
        Object.assign(article.dataset, {
            file: path,
            rule: finding.rule || defaultRule,
            measure: String(finding.measure),
            staff: String(finding.staff),
            staffName: finding.staff_name,
        });
        if (finding.level) article.dataset.level = finding.level;
        const heading = element("h4", "", text);
        if (finding.line) heading.append(element("span", "line", ` (line ${finding.line})`));
        article.append(heading);
        if (finding.rule) article.append(element("p", "rule", `rule ${finding.rule}${finding.level ? `, ${finding.level}` : ""}`));
        if (finding.reason) article.append(element("p", "reason", finding.reason));
        return article;
    }

    // The findings, one group per measure in the order the tool reports them; each group draws
    // its measure once with every staff of its findings marked.
    function measureGroups(score, file, texts, page) {
        const remaining = new Map((file.remaining || []).map((left) => [cellKey(left), left.reason]));
        const groups = new Map();
        const list = element("div", "measures");
        file.findings.forEach((finding, index) => {
            let group = groups.get(finding.measure);
            if (!group) {
                group = element("div", "measure-group");
                group.dataset.measure = String(finding.measure);
                const number = finding.measure_number === "" ? "no number" : `number ${finding.measure_number}`;
                group.append(element("h3", "", `Measure ${finding.measure} (${number})`));
                group.append(element("div", "excerpt", "The excerpt is drawn when it comes into view."));
                groups.set(finding.measure, group);
                list.append(group);
            }
            const article = findingElement("finding", score.path, finding, texts.findings[index], page.defaultRule);
            const reason = remaining.get(cellKey(finding));
            if (reason !== undefined) article.append(element("p", "not-fixed", `Not fixed in the corrected copy: ${reason}`));
            group.querySelector(".excerpt").before(article);
        });
        if (typeof score.reply.score === "string") groups.forEach((group) => page.draw(group, score));
        else groups.forEach((group) => group.querySelector(".excerpt").remove());
        return list;
    }

    // Fills the score's section; `page` gives download(name, bytes, type), draw(group, score)
    // (draws the measure group when it comes into view) and defaultRule.
    function show(section, score, file, reply, page) {
        const texts = reply.texts || { findings: [], intended: [], remaining: [] };
        const findings = file.findings.length;
        const intended = file.intended || [];
        const state = file.errors.length > 0 ? "failed" : findings > 0 ? "findings" : "checked";
        section.classList.add(state);
        section.append(element("p", "file-status", state === "failed" ? "Could not be checked." :
            findings > 0 ? `${counted(findings, "finding", "findings")}.` : "No fermata inconsistencies were found."));
        const errors = file.errors.concat(reply.scoreError ? [`the score cannot be drawn: ${reply.scoreError}`] : []);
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
        if (findings > 0) section.append(measureGroups(score, file, texts, page));
        if (intended.length > 0) {
            const details = element("details", "intended");
            details.append(element("summary", "", `${counted(intended.length, "finding", "findings")} judged intended, not shown above`));
            intended.forEach((finding, index) =>
                details.append(findingElement("intended-finding", score.path, finding, texts.intended[index], page.defaultRule)));
            section.append(details);
        }
    }

    // What the tool says of each of its rules.
    function showRules(holder, rules) {
        for (const rule of rules) {
            const item = element("section", "rule");
            item.dataset.rule = rule.id;
            item.append(element("h3", "", `${rule.id}: ${rule.summary}`));
            for (const paragraph of rule.explanation.split(/\n{2,}/)) item.append(element("p", "", paragraph));
            holder.append(item);
        }
        holder.hidden = rules.length === 0;
    }

    return { element, problems, show, showRules };
})();
