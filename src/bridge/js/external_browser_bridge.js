(() => {
  "use strict";
  if (window.__KELVRA_EXTERNAL_BROWSER_BRIDGE__) {
    return;
  }
  window.__KELVRA_EXTERNAL_BROWSER_BRIDGE__ = true;

  const defaultTitle = "Kelvra ERP";
  const sendDelayMs = 120;

  const titlePattern = /<title[^>]*>([\s\S]*?)<\/title>/i;
  const tagPattern = /<[^>]+>/g;
  const scriptBlockPattern = /<script[\s\S]*?<\/script>/gi;
  const styleBlockPattern = /<style[\s\S]*?<\/style>/gi;
  const whiteSpacePattern = /\s+/g;
  const placeholderStartPattern = /^(loading|generating|preparing|please wait)\b/i;
  const placeholderPhrasePattern = /generating (custom )?report|checking report data/i;

  // The shim is looked up at every send: the page may replace or delete it at any time.
  const post = (payload) => {
    const shim = window.ExternalBrowser;
    if (!shim || typeof shim.postMessage !== "function") {
      return false;
    }
    shim.postMessage(JSON.stringify(payload));
    return true;
  };

  const titleFromHtml = (html, fallback) => {
    const text = html ? String(html) : "";
    const match = titlePattern.exec(text);
    if (match && match[1]) {
      return match[1].replace(tagPattern, "").trim();
    }
    return fallback || defaultTitle;
  };

  // Pages often show "Loading..." in the pop-up before the report arrives; such a page is no report.
  const isIntermediateHtml = (html) => {
    const text = html ? String(html) : "";
    const visible = text
      .replace(scriptBlockPattern, " ")
      .replace(styleBlockPattern, " ")
      .replace(tagPattern, " ")
      .replace(whiteSpacePattern, " ")
      .trim();
    return !visible || placeholderStartPattern.test(visible) || placeholderPhrasePattern.test(visible);
  };

  const virtualPopup = (name) => {
    let collectedHtml = "";
    let closed = false;
    let lastSent = "";
    let timer = 0;

    // Pages write, close and print in bursts; only the state when the delay runs out counts.
    const sendHtmlSoon = () => {
      if (timer) {
        clearTimeout(timer);
      }
      timer = setTimeout(() => {
        timer = 0;
        const snapshot = String(collectedHtml);
        if (closed || isIntermediateHtml(snapshot) || snapshot === lastSent) {
          return;
        }
        lastSent = snapshot;
        post({ type: "openExternalHtml", html: snapshot, title: titleFromHtml(snapshot, name) });
      }, sendDelayMs);
    };

    const append = (parts) => {
      collectedHtml += parts.map((part) => (part === null || part === undefined ? "" : String(part))).join("");
    };

    const body = {
      get innerHTML() {
        return collectedHtml;
      },
      set innerHTML(value) {
        collectedHtml = value ? String(value) : "";
        sendHtmlSoon();
      },
    };

    const popupDocument = {
      body,
      open() {
        collectedHtml = "";
        return popupDocument;
      },
      write(...parts) {
        append(parts);
      },
      writeln(...parts) {
        append(parts);
        collectedHtml += "\n";
      },
      close() {
        sendHtmlSoon();
      },
    };

    return {
      document: popupDocument,
      opener: window,
      name,
      focus() {},
      print() {
        sendHtmlSoon();
      },
      close() {
        closed = true;
      },
      addEventListener() {},
      removeEventListener() {},
      get closed() {
        return closed;
      },
      get location() {
        return { href: "" };
      },
      set location(value) {
        const url = value ? String(value) : "";
        if (url) {
          post({ type: "openExternalUrl", url, title: name });
        }
      },
    };
  };

  window.open = function open(url, target) {
    const requested = (url ? String(url) : "").trim();
    const name = target ? String(target) : defaultTitle;
    const popup = virtualPopup(name);
    if (requested && requested !== "about:blank") {
      post({ type: "openExternalUrl", url: requested, title: name });
    }
    return popup;
  };

  document.addEventListener(
    "click",
    (event) => {
      const target = event.target;
      const anchor = target && typeof target.closest === "function" ? target.closest('a[target="_blank"]') : null;
      if (!anchor || !anchor.href) {
        return;
      }
      event.preventDefault();
      event.stopImmediatePropagation();
      post({ type: "openExternalUrl", url: String(anchor.href), title: anchor.textContent || defaultTitle });
    },
    true
  );

  console.info("[KELVRA EXTERNAL BROWSER BRIDGE] KELVRA-ERP-WRAPPER-2026.07.31-V4.2");
})();
