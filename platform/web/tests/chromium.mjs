// The page served on 127.0.0.1 and Debian's Chromium, headless, for the tests and the
// benchmark. CHROMIUM names another Chromium binary. As root, Chromium runs only without its
// sandbox.
import puppeteer from "puppeteer-core";
import { Serve } from "./serve.mjs";

export async function OpenBrowser(site) {
  const server = await Serve(site, 0);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [],
  });
  return {
    browser,
    base: `http://127.0.0.1:${server.address().port}`,
    async close() {
      await browser.close();
      server.close();
    },
  };
}
