"use strict";
// Drives Ruffle for the launcher's Flash control. The control calls window.flashHost through
// runJavaScript; the page answers through the WebChannel object "flash".
(function () {
    const fontFamily = "文泉驛微米黑"; // face 0 of WenQuanYi Micro Hei: Latin and CJK glyphs
    const fixedConfig = {
        allowScriptAccess: true,
        autoplay: "on",
        unmuteOverlay: "hidden",
        splashScreen: false,
        polyfills: false,
        allowNetworking: "all",
        logLevel: "error",
        fontSources: ["font.ttf"],
        defaultFonts: { sans: [fontFamily], serif: [fontFamily], typewriter: [fontFamily] },
    };
    let bridge = null;
    let player = null;

    function removePlayer() {
        if (player)
            player.remove();
        player = null;
    }

    // The player shows its error screen (#panic) when it gives up on a movie.
    function reportPanic(element) {
        const root = element.shadowRoot;
        if (!root)
            return;
        const observer = new MutationObserver(() => {
            const panic = root.querySelector("#panic");
            if (!panic)
                return;
            observer.disconnect();
            // Its paragraphs, one sentence after another.
            const parts = [];
            const body = panic.querySelector("#panic-body") || panic;
            const walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
            while (walker.nextNode())
                parts.push(walker.currentNode.nodeValue.trim());
            bridge.playerError(parts.filter((part) => part).join(" "));
        });
        observer.observe(root, { childList: true, subtree: true });
    }

    window.flashHost = {
        // host: {relay}, and {traces, answers} of the preview.
        load(config, host) {
            removePlayer();
            window.flashHostRelay = host.relay;
            window.flashHostAnswers = host.answers || null;
            window.flashHostTrace = host.traces ? (text) => bridge.trace(text) : null;
            player = window.RufflePlayer.newest().createPlayer();
            player.id = "player";
            player.onFSCommand = (command, args) => {
                bridge.fsCommand(String(command), String(args));
                return true;
            };
            document.body.appendChild(player);
            reportPanic(player);
            player
                .ruffle()
                .load(Object.assign({}, fixedConfig, config))
                .catch((error) => bridge.playerError(String(error)));
            return true;
        },
        unload() {
            removePlayer();
            return true;
        },
        play() {
            if (player)
                player.ruffle().resume();
            return true;
        },
        stop() {
            if (player)
                player.ruffle().suspend();
            return true;
        },
        isPlaying() {
            if (!player)
                return false;
            const api = player.ruffle();
            return api.readyState === 2 ? api.isPlaying : null;
        },
        // Answers as JSON text: {value}, {missing: true} while the movie has not registered the
        // callback, or {error}.
        call(name, args) {
            if (!player || !Object.prototype.hasOwnProperty.call(player, name))
                return JSON.stringify({ missing: true });
            try {
                const value = player.ruffle().callExternalInterface(name, ...args);
                return JSON.stringify({ value: value === undefined ? null : value });
            } catch (error) {
                return JSON.stringify({ error: String(error) });
            }
        },
    };

    new QWebChannel(qt.webChannelTransport, (channel) => {
        bridge = channel.objects.flash;
        window.flashHostCall = (name, args) => bridge.call(name, args);
        bridge.pageReady();
    });
})();
