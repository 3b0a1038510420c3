/*
 * Builds the page script that defines window.chrome.webview.postMessage on top of the Qt web
 * channel transport. Each posted value is turned into JSON by the captured JSON.stringify and
 * spliced, as text, into a channel call message addressed to the endpoint's post method. Values
 * with no JSON form go to its reject method with a reason instead. Messages queue until
 * window.qt.webChannelTransport exists and are then sent in order, and window.qt is deleted once
 * the transport has been taken.
 */
#include "webview/host_channel_script.h"

#include "webview/host_channel_endpoint.h"

namespace kelvra {

namespace {

// Placeholders: @OBJECT@, @POST@, @REJECT@. Every built-in the script uses is taken at document
// creation, before the page's own scripts could replace it.
constexpr auto scriptTemplate = R"JS((() => {
  'use strict';
  const stringify = JSON.stringify;
  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const push = Array.prototype.push;
  const shift = Array.prototype.shift;
  const addEventListener = EventTarget.prototype.addEventListener;
  const objectName = '@OBJECT@';
  const postMethod = @POST@;
  const rejectMethod = @REJECT@;
  let transport = null;
  let send = null;
  let nextId = 1;
  const pending = [];

  const attach = () => {
    if (transport)
      return true;
    const qtObject = window.qt;
    const candidate = qtObject && qtObject.webChannelTransport;
    if (!candidate || typeof candidate.send !== 'function')
      return false;
    transport = candidate;
    send = candidate.send;
    // The page keeps window.chrome.webview only; the raw transport stays in this closure.
    try { delete window.qt; } catch (error) { /* not configurable: nothing more to do */ }
    return true;
  };

  const flush = () => {
    if (!attach())
      return;
    while (pending.length > 0)
      apply(send, transport, [apply(shift, pending, [])]);
  };

  const enqueue = (method, argumentText) => {
    const id = nextId++;
    apply(push, pending, ['{"type":6,"object":"' + objectName + '","method":' + method
                          + ',"id":' + id + ',"args":[' + argumentText + ']}']);
    flush();
  };

  const postMessage = function postMessage(value) {
    let text;
    try {
      text = stringify(value);
    } catch (error) {
      let reason = 'unknown error';
      try { reason = '' + error.message; } catch (ignored) { /* keep the generic reason */ }
      enqueue(rejectMethod, stringify('The page posted a value that has no JSON form: ' + reason));
      return;
    }
    if (typeof text !== 'string') {
      enqueue(rejectMethod, stringify('The page posted a value that has no JSON form: ' + typeof value));
      return;
    }
    enqueue(postMethod, text);
  };

  const chromeObject = (typeof window.chrome === 'object' && window.chrome !== null) ? window.chrome : {};
  defineProperty(chromeObject, 'webview', {
    value: freeze({ postMessage: postMessage }),
    enumerable: true, writable: false, configurable: false,
  });
  if (window.chrome !== chromeObject)
    defineProperty(window, 'chrome', { value: chromeObject, enumerable: true, writable: true, configurable: true });

  if (!attach()) {
    // The transport arrives with the document's script context; take it at the first chance.
    apply(addEventListener, document, ['readystatechange', flush, true]);
    apply(addEventListener, window, ['DOMContentLoaded', flush, true]);
    apply(addEventListener, window, ['load', flush, true]);
  }
})();
)JS";

} // namespace

// Fills the placeholders with the endpoint's channel name and the meta-object indices of
// post(QJsonValue) and reject(QString), so the script calls the same methods the endpoint
// declares. Changing either method's signature also requires changing the lookup strings in the
// endpoint.
QString hostChannelScript()
{
    // No replacement text contains a placeholder, so the order of the three replacements does not
    // matter.
    return QString::fromUtf8(scriptTemplate)
        .replace(QStringLiteral("@OBJECT@"), QLatin1String(HostChannelEndpoint::channelName))
        .replace(QStringLiteral("@POST@"), QString::number(HostChannelEndpoint::postMethodIndex()))
        .replace(QStringLiteral("@REJECT@"), QString::number(HostChannelEndpoint::rejectMethodIndex()));
}

} // namespace kelvra
