window.NativeDownloads = {
  postMessage(message) {
    let payload = message;
    if (typeof message === 'string') {
      try {
        payload = JSON.parse(message);
      } catch (error) {
        payload = message;
      }
    }
    window.chrome.webview.postMessage(payload);
  }
};
window.ExternalBrowser = {
  postMessage(message) {
    let payload = message;
    if (typeof message === 'string') {
      try {
        payload = JSON.parse(message);
      } catch (error) {
        payload = message;
      }
    }
    window.chrome.webview.postMessage(payload);
  }
};
