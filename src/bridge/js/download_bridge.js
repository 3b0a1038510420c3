(() => {
  "use strict";
  if (window.__KELVRA_NATIVE_DOWNLOAD_BRIDGE__) {
    return;
  }
  window.__KELVRA_NATIVE_DOWNLOAD_BRIDGE__ = true;

  const readFailure = "Unable to read download";

  // The shim is looked up at every send: the page may replace or delete it at any time.
  const postDownload = (payload) => {
    const shim = window.NativeDownloads;
    if (!shim || typeof shim.postMessage !== "function") {
      return false;
    }
    shim.postMessage(JSON.stringify(payload));
    return true;
  };

  window.kelvraNativeDownload = (fileName, mimeType, content, encoding) =>
    postDownload({
      type: "download",
      fileName: fileName || "download.txt",
      mimeType: mimeType || "application/octet-stream",
      encoding: encoding || "utf8",
      content: content || "",
    });

  const isPageBuiltAddress = (address) =>
    address.startsWith("blob:") || address.startsWith("data:");

  const readAsDataUrl = (blob) =>
    new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => {
        const dataUrl = reader.result ? String(reader.result) : "";
        // A non-empty blob read as an empty data URL hit the engine's string-length limit:
        // posting it would save an empty file in place of the real one.
        if (!dataUrl && blob.size > 0) {
          reject(new Error(readFailure));
          return;
        }
        resolve(dataUrl);
      };
      reader.onerror = () => {
        reject(reader.error || new Error(readFailure));
      };
      reader.readAsDataURL(blob);
    });

  const forwardAnchorDownload = async (anchor) => {
    const address = anchor && anchor.href ? String(anchor.href) : "";
    if (!address || !isPageBuiltAddress(address)) {
      return false;
    }
    // Started before the first await, so the fetch begins while the click is dispatched:
    // a page that revokes its blob right after the click still gets its file.
    const response = await fetch(address);
    const blob = await response.blob();
    const dataUrl = await readAsDataUrl(blob);
    const comma = dataUrl.indexOf(",");
    return postDownload({
      type: "download",
      fileName: anchor.download || "download",
      mimeType: blob.type || "application/octet-stream",
      encoding: "base64",
      content: comma >= 0 ? dataUrl.slice(comma + 1) : "",
    });
  };

  document.addEventListener(
    "click",
    (event) => {
      const target = event.target;
      const anchor = target && typeof target.closest === "function" ? target.closest("a[download]") : null;
      if (!anchor) {
        return;
      }
      const address = anchor.href ? String(anchor.href) : "";
      if (!isPageBuiltAddress(address)) {
        return;
      }
      event.preventDefault();
      event.stopImmediatePropagation();
      forwardAnchorDownload(anchor).catch((error) => {
        console.error("[KELVRA NATIVE DOWNLOAD] Failed", error);
      });
    },
    true
  );

  console.info("[KELVRA NATIVE DOWNLOAD BRIDGE] KELVRA-ERP-WRAPPER-2026.07.31-V4.2");
})();
