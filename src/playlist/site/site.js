// Plays the playlist's movies with the player in ruffle/, one at a time: the
// row that the address's fragment names ("#1" is the first row), the first
// row when it names none. The rows are the page's own links; choosing one
// changes the fragment, so the back button and shared links work alike.
"use strict";
(() => {
    const baseTitle = document.title;

    window.RufflePlayer = window.RufflePlayer || {};
    window.RufflePlayer.config = {
        publicPath: new URL("ruffle/", document.baseURI).href,
        polyfills: false,
        autoplay: "on",
        // Browsers start sound only after a click: the movie plays muted until then.
        unmuteOverlay: "visible",
        letterbox: "on",
        // A movie may load its own files beside it (the page's policy keeps
        // every load inside this site); a link it opens asks the visitor first.
        allowNetworking: "all",
        openUrlMode: "confirm",
        // A movie never runs script in the page.
        allowScriptAccess: false,
        logLevel: "error",
    };

    const showNote = (text) => {
        const note = document.getElementById("note");
        if (text)
            note.textContent = text;
        note.hidden = false;
    };

    const start = () => {
        const rows = Array.from(document.querySelectorAll("#playlist a[data-movie]"));
        const stage = document.getElementById("stage");
        if (location.protocol === "file:") {
            showNote();
            return;
        }
        if (!window.RufflePlayer.newest || !window.RufflePlayer.newest()) {
            showNote("The player's files in the folder ruffle/ are missing or could not be loaded.");
            return;
        }

        const chosenRow = () => {
            const match = /^#([1-9][0-9]{0,8})$/.exec(location.hash);
            const number = match ? Number(match[1]) : 1;
            return number <= rows.length ? number : 1;
        };

        // A movie that loads files of its own lies in a folder with them:
        // its relative names resolve there, as beside the movie on disk, and
        // full addresses of the site it was saved from are answered from the
        // folder that stands for that site.
        const loadOptions = (link) => {
            const options = { url: link.dataset.movie };
            if (link.dataset.base)
                options.base = new URL(link.dataset.base, document.baseURI).href;
            if (link.dataset.mirror && link.dataset.hosts) {
                const mirror = new URL(link.dataset.mirror, document.baseURI).href;
                options.urlRewriteRules = link.dataset.hosts.split(" ").map((host) => {
                    // A folder named "host:port" answers that port only; "host" any.
                    const name = host.toLowerCase().replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
                    const port = host.includes(":") ? "" : "(?::[0-9]+)?";
                    const root = mirror + encodeURIComponent(host) + "/";
                    return [new RegExp("^https?://" + name + port + "(?:/|$)"), root.replace(/\$/g, "$$$$")];
                });
            }
            return options;
        };

        let player = null;
        const play = () => {
            const number = chosenRow();
            const link = rows[number - 1];
            rows.forEach((row) => row.removeAttribute("aria-current"));
            link.setAttribute("aria-current", "true");
            document.title = link.textContent + " - " + baseTitle;
            // A new element for every movie: an error screen of the last one
            // would cover the next.
            if (player)
                player.remove();
            player = window.RufflePlayer.newest().createPlayer();
            player.dataset.row = String(number);
            player.addEventListener("loadedmetadata", function () {
                const metadata = this.ruffle().metadata;
                if (metadata && metadata.width > 0 && metadata.height > 0)
                    stage.style.aspectRatio = metadata.width + " / " + metadata.height;
            });
            stage.appendChild(player);
            Promise.resolve(player.ruffle().load(loadOptions(link))).catch(() => {});
        };

        window.addEventListener("hashchange", play);
        play();
    };

    // Deferred, this script runs before the player's own (also deferred) and
    // before DOMContentLoaded, by which time both have run.
    document.addEventListener("DOMContentLoaded", start);
})();
