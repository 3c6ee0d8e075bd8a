// The web page in headless Chromium, offline: the time from choosing a score in the page to
// its first finding listed, and to that finding's measure drawn.
// Prints: "listed SECONDS drawn SECONDS findings N".
// Usage: node web_first_finding.mjs PAGE.html SCORE [CHROMIUM]
import path from "node:path";
import { launchChromium, openOffline } from "../tests/browser/offline.mjs";

const [page, score, browserPath] = process.argv.slice(2);
const browser = await launchChromium(browserPath);
try {
    const { page: tab } = await openOffline(browser, path.resolve(page), ["blob:"]);
    const start = Date.now();
    await tab.setInputFiles("#choose-files", score);
    await tab.waitForSelector(".finding", { state: "attached", timeout: 600000 });
    const listed = (Date.now() - start) / 1000;
    await tab.waitForSelector(".measure-group.drawn, .measure-group.not-drawn", { timeout: 600000 });
    const drawn = (Date.now() - start) / 1000;
    const findings = await tab.locator(".finding").count();
    console.log(`listed ${listed.toFixed(2)} drawn ${drawn.toFixed(2)} findings ${findings}`);
} finally {
    await browser.close();
}
