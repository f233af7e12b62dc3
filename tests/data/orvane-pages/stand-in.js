// A stand-in for the visualisation page: it keeps what the application sends, counts the
// flushes, and, on a page that sets window.reportsReady, reports ready once the bridge is up.
window.received = [];
window.flushes = 0;
window.Orvane = {
    receive: function (message) { window.received.push(message); },
    flush: function () { window.flushes += 1; }
};
new QWebChannel(qt.webChannelTransport, function (channel) {
    window.bridge = channel.objects.orvane;
    if (window.reportsReady) {
        window.bridge.post(JSON.stringify({t: "ready"}));
    }
});
