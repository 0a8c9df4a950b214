"use strict";
// Runs before Ruffle: adapts the page's environment to a player that is served from a custom
// URL scheme and whose external calls go to the launcher.
(function () {
    // This engine cannot fetch() from a custom scheme; XMLHttpRequest can, so fetches of our
    // own scheme (Ruffle's wasm, the movie, the font) go through it.
    const nativeFetch = window.fetch.bind(window);
    window.fetch = function (input, init) {
        const url = new URL(input instanceof Request ? input.url : String(input), location.href);
        if (url.protocol !== location.protocol)
            return nativeFetch(input, init);
        return new Promise((resolve, reject) => {
            const request = new XMLHttpRequest();
            request.open("GET", url.href);
            request.responseType = "arraybuffer";
            request.onload = () => {
                const status = request.status >= 200 && request.status <= 599 ? request.status : 200;
                const type = request.getResponseHeader("Content-Type") || "application/octet-stream";
                resolve(new Response(request.response, { status: status, headers: { "Content-Type": type } }));
            };
            request.onerror = () => reject(new TypeError("Failed to fetch " + url.href));
            request.send();
        });
    };

    // Ruffle turns every ExternalInterface.call(name, ...) into
    // new Function("return (" + name + ")(...arguments);"). A Flash player in a container hands
    // every such call to the container instead, whatever the name; so does this one.
    const NativeFunction = window.Function;
    const externalCall = /^return \(([\s\S]*)\)\(\.\.\.arguments\);$/;
    function HostFunction(...parts) {
        const match = parts.length === 1 ? externalCall.exec(String(parts[0])) : null;
        if (match) {
            const name = match[1];
            return function (...args) {
                if (window.flashHostCall)
                    window.flashHostCall(name, args.map((value) => (value === undefined ? null : value)));
                // The preview may answer some calls; the launcher answers none.
                const answers = window.flashHostAnswers;
                if (!answers)
                    return undefined;
                return Object.prototype.hasOwnProperty.call(answers, name) ? String(answers[name]) : null;
            };
        }
        return NativeFunction(...parts);
    }
    HostFunction.prototype = NativeFunction.prototype;
    window.Function = HostFunction;

    // The player reports a socket connected as soon as it has made the WebSocket to our relay, but
    // a Flash socket connects only once the peer accepted. So the relay connects first, asked
    // synchronously here, and a refused connection throws, which the player turns into the
    // movie's IOErrorEvent. window.flashHostRelay is the relay's address.
    const NativeWebSocket = window.WebSocket;
    function RelayWebSocket(url, protocols) {
        let address = String(url);
        const relay = window.flashHostRelay;
        if (relay && address.startsWith(relay)) {
            const request = new XMLHttpRequest();
            request.open("GET", "http" + address.slice(2) + "/connect", false);
            request.send(); // a network error throws as well
            if (request.status !== 200)
                throw new Error("connection refused");
            address += "?ticket=" + encodeURIComponent(request.responseText);
        }
        return protocols === undefined ? new NativeWebSocket(address) : new NativeWebSocket(address, protocols);
    }
    RelayWebSocket.prototype = NativeWebSocket.prototype;
    for (const name of ["CONNECTING", "OPEN", "CLOSING", "CLOSED"])
        RelayWebSocket[name] = NativeWebSocket[name];
    window.WebSocket = RelayWebSocket;

    // The player logs each trace of the movie at level info from its log adapter, a source no
    // other line comes from; with window.flashHostTrace set, those lines go to the host instead.
    const nativeLog = console.log.bind(console);
    // (An empty trace comes without the space before the text.)
    const traceLine = /^%cINFO%c web\/src\/log_adapter\.rs:\d+%c(?: ([\s\S]*))?$/;
    console.log = function (...args) {
        const match = window.flashHostTrace && typeof args[0] === "string" ? traceLine.exec(args[0]) : null;
        if (match)
            window.flashHostTrace(match[1] || "");
        else
            nativeLog(...args);
    };
})();
