// Headless Chromium for the browser tests and the web page's benchmark: Debian's Chromium,
// driven by playwright-core, with every road to the network it could take on its own closed,
// and pages opened from file:// with the network off.
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

export function launchChromium(executablePath = "/usr/bin/chromium") {
    return chromium.launch({
        executablePath,
        args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
               "--proxy-server=http://127.0.0.1:9",
               "--proxy-bypass-list=<-loopback>"],
    });
}

// Opens the file offline in a context of its own (`options` for the context: its viewport,
// downloads). Every request the page makes is kept; any that is not for a file or for one of
// the `allowed` schemes (the page's own data: or blob: URLs) is refused.
export async function openOffline(browser, file, allowed, options = {}) {
    const context = await browser.newContext({ viewport: { width: 1100, height: 900 }, offline: true, ...options });
    const requests = [];
    const errors = [];
    context.on("request", (request) => requests.push(request.url()));
    await context.route((url) => !["file:", ...allowed].includes(url.protocol), (route) => route.abort());
    const page = await context.newPage();
    page.on("pageerror", (error) => errors.push(error.message));
    const url = pathToFileURL(file).href;
    await page.goto(url);
    return { context, page, requests, errors, url };
}
