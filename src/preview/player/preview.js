// The page around the player. The program calls brindlexPreview.show/clear/
// state and hears back through console lines from this file that start with
// "brindlex:" (the page has no other channel to it).
"use strict";
(() => {
    const say = (what, token) => console.log("brindlex:" + what + " " + token);
    const ownFile = (url) => url.protocol === location.protocol && url.host === location.host;

    // The movie being shown: its token and the address of its folder.
    let current = null;
    // A page that draws pictures shows several movies at once: the address
    // of each one's folder.
    const pictureBases = new Set();

    // Within `base`, the file it names; outside, the address asked of the
    // program for the movie whose folder `base` is.
    const routedFrom = (url, base) => {
        if (url.href.startsWith(base))
            return base + url.href.slice(base.length).split(/[?#]/)[0];
        return base + "?ask=" + encodeURIComponent(url.href);
    };

    // What a fetch() reaches: the page's and the player's own files as they
    // are; anything the movie asks for goes to the program, which answers
    // from the movie's folder (or a site mirror's) or refuses, and hears of
    // it. Nothing reaches the network: the program blocks every other request.
    const routed = (url) => {
        if (ownFile(url) && (url.pathname.startsWith("/ruffle/") || url.pathname.startsWith("/preview.")))
            return url.href;
        if (current && current.base)
            return routedFrom(url, current.base);
        if (current)
            return null;
        for (const base of pictureBases) {
            if (url.href.startsWith(base))
                return routedFrom(url, base);
        }
        // Any other address is the lone movie's to ask for: beside others,
        // nothing tells whose it is.
        if (pictureBases.size === 1)
            return routedFrom(url, pictureBases.values().next().value);
        return null;
    };

    // The engine refuses fetch() on custom schemes, and Ruffle fetches its
    // wasm and the movie with it: answer fetch() through XMLHttpRequest.
    window.fetch = (input) => new Promise((resolve, reject) => {
        const url = new URL(input instanceof Request ? input.url : String(input), document.baseURI);
        const target = routed(url);
        if (!target) {
            reject(new TypeError("Refused: " + url.href));
            return;
        }
        const xhr = new XMLHttpRequest();
        xhr.open("GET", target);
        xhr.responseType = "arraybuffer";
        xhr.onload = () => {
            const type = xhr.getResponseHeader("Content-Type") || "application/octet-stream";
            const status = xhr.status >= 200 && xhr.status <= 599 ? xhr.status : 200;
            // Ruffle takes the response's address as the loaded file's own.
            const response = new Response(xhr.response, { status, headers: { "Content-Type": type } });
            Object.defineProperty(response, "url", { value: url.href });
            resolve(response);
        };
        xhr.onerror = () => reject(new TypeError("Cannot load " + url.href));
        xhr.send();
    });

    window.RufflePlayer = window.RufflePlayer || {};
    window.RufflePlayer.config = {
        publicPath: new URL("ruffle/", document.baseURI).href,
        polyfills: false,
        autoplay: "on",
        unmuteOverlay: "hidden",
        splashScreen: false,
        // Around the stage the movie's own colour shows, not black bars.
        letterbox: "off",
        contextMenu: "off",
        allowNetworking: "none",
        openUrlMode: "deny",
        allowScriptAccess: false,
        allowFullscreen: false,
        showSwfDownload: false,
        warnOnUnsupportedContent: false,
        logLevel: "error",
    };

    // The player speaks the language the program chose. This Ruffle takes no
    // locale option: it looks each text up in navigator.languages when it
    // shows it, so the page answers that with the program's choice.
    let chosenLanguages = null;
    const own = (name) => Object.getOwnPropertyDescriptor(Navigator.prototype, name).get.call(navigator);
    Object.defineProperty(navigator, "languages", {
        configurable: true,
        get: () => chosenLanguages || own("languages"),
    });
    Object.defineProperty(navigator, "language", {
        configurable: true,
        get: () => (chosenLanguages ? chosenLanguages[0] : own("language")),
    });

    // Ruffle's error screen is made for a page, not a pane of 233 pixels:
    // smaller type and room, so that it shows whole.
    const fitErrorScreen = (player) => {
        if (!player.shadowRoot)
            return;
        const style = document.createElement("style");
        style.textContent = "#panic{font-size:11px;gap:4px;padding:6px;justify-content:safe center}"
            + "#panic-title{font-size:15px;letter-spacing:0}#panic-body{max-width:none}"
            + "#panic p{margin:2px 0}#panic ul{gap:4px}#panic ul li a{font-size:11px;padding:2px 6px}";
        player.shadowRoot.appendChild(style);
    };

    // Ruffle draws its error screen into the player's shadow tree.
    const showsError = (player) => !!(player.shadowRoot && player.shadowRoot.getElementById("panic"));

    // A new element for every movie: after a failed load Ruffle's error
    // screen would cover the next movie in the same element.
    const addPlayer = (token, hidden, base) => {
        const player = window.RufflePlayer.newest().createPlayer();
        const entry = { player, token, base, loaded: false, failed: false };
        if (hidden)
            player.style.cssText = "position:absolute;width:1px;height:1px;opacity:0";
        fitErrorScreen(player);
        player.addEventListener("loadedmetadata", () => {
            entry.loaded = true;
            // Ruffle draws in its own animation-frame callback, which runs
            // before this one: the first frame is drawn when this fires.
            requestAnimationFrame(() => say("loaded", token));
        });
        document.body.appendChild(player);
        const fail = () => {
            if (entry.failed)
                return;
            entry.failed = true;
            say("failed", token);
        };
        if (player.shadowRoot) {
            const watch = new MutationObserver(() => {
                if (showsError(player)) {
                    watch.disconnect();
                    fail();
                }
            });
            watch.observe(player.shadowRoot, { childList: true, subtree: true });
        }
        return { entry, fail };
    };

    const removeCurrent = () => {
        if (current)
            current.player.remove();
        current = null;
    };

    window.brindlexPreview = {
        show(url, token, colour, base) {
            removeCurrent();
            const warming = cancelWarmUp;
            cancelWarmUp = null;
            document.body.style.background = "transparent";
            const { entry, fail } = addPlayer(token, false, base);
            current = entry;
            // Relative names resolve against the movie's folder, not this page.
            const options = { url, base };
            if (colour)
                options.backgroundColor = colour;
            Promise.resolve(entry.player.ruffle().load(options)).catch(fail);
            if (warming)
                warming(entry.player);
        },
        // A page that draws pictures: the files of the movie whose folder is
        // `base` are answered from now on (until forgetPictureBase).
        addPictureBase(base) {
            pictureBases.add(base);
        },
        forgetPictureBase(base) {
            pictureBases.delete(base);
        },
        setLanguage(locale) {
            chosenLanguages = [locale, "en-US"];
        },
        clear(colour) {
            removeCurrent();
            document.body.style.background = colour || "transparent";
        },
        state() {
            if (!current)
                return { shown: false };
            const metadata = current.loaded ? current.player.ruffle().metadata : null;
            return {
                shown: true,
                token: current.token,
                loaded: current.loaded,
                failed: current.failed || showsError(current.player),
                metadata: metadata ? JSON.parse(JSON.stringify(metadata)) : null,
            };
        },
    };

    // Start the player's wasm with a one-frame movie of our own so the first
    // real movie does not wait for it. A movie that comes first takes over:
    // the two would only slow each other down, and the wasm is shared anyway.
    let cancelWarmUp = null;
    const warmUp = () => {
        const blank = new Uint8Array([0x46, 0x57, 0x53, 10, 17, 0, 0, 0, 0x00, 0x00, 12, 1, 0, 0x40, 0x00, 0, 0]);
        const { entry } = addPlayer("warm-up", true);
        let done = false;
        const finish = () => {
            if (done)
                return;
            done = true;
            cancelWarmUp = null;
            entry.player.remove();
            say("ready", "-");
        };
        cancelWarmUp = (movie) => {
            done = true;
            entry.player.remove();
            let said = false;
            const ready = () => {
                if (!said)
                    say("ready", "-");
                said = true;
            };
            movie.addEventListener("loadedmetadata", ready, { once: true });
            const watch = setInterval(() => {
                if (!movie.isConnected || showsError(movie)) {
                    clearInterval(watch);
                    ready();
                } else if (movie.readyState === 2) {
                    clearInterval(watch);
                }
            }, 100);
        };
        entry.player.addEventListener("loadedmetadata", finish);
        Promise.resolve(entry.player.ruffle().load({ data: blank })).catch(finish);
    };
    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", warmUp);
    else
        warmUp();
})();
