// Draws pictures of movies in the player page: one movie at a time, on the
// canvas renderer, whose pixels the page can read back (a WebGL canvas keeps
// none once drawn). The program starts a picture with draw() and asks poll()
// until the picture is there; the page has no other channel to it.
"use strict";
(() => {
    // The picture is the frame shown this long after the first one: title
    // screens and preloaders have mostly passed by then, and a movie that is
    // still blank gets a little longer before it is taken as it is.
    const firstLook = 1000;
    const lastLook = 3000;
    const lookAgain = 250;

    let job = null;

    const stageCanvas = (player) => player.shadowRoot && player.shadowRoot.querySelector("canvas");
    const showsError = (player) => !!(player.shadowRoot && player.shadowRoot.getElementById("panic"));

    // A frame in one colour only: nothing of the movie drawn yet.
    const isBlank = (canvas) => {
        const context = canvas.getContext("2d");
        if (!context || canvas.width === 0 || canvas.height === 0)
            return true;
        const pixels = new Uint32Array(context.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
        const first = pixels[0];
        for (let i = 1; i < pixels.length; ++i) {
            if (pixels[i] !== first)
                return false;
        }
        return true;
    };

    const finish = (state, picture) => {
        if (!job || job.state !== "drawing")
            return;
        job.state = state;
        job.picture = picture || "";
        clearTimeout(job.timer);
        job.player.remove();
    };

    const look = () => {
        if (!job || job.state !== "drawing")
            return;
        const canvas = stageCanvas(job.player);
        if (!canvas) {
            finish("failed");
            return;
        }
        const waited = performance.now() - job.firstFrame;
        if (waited + lookAgain <= lastLook && isBlank(canvas)) {
            job.timer = setTimeout(look, lookAgain);
            return;
        }
        job.waited = Math.round(waited);
        finish("done", canvas.toDataURL("image/png"));
    };

    window.brindlexThumbnail = {
        // Draws the movie at `url` on a stage of width x height CSS pixels,
        // on `colour` ("#RRGGBB") when given.
        draw(url, width, height, colour) {
            if (job && job.state === "drawing")
                finish("cancelled");
            const player = window.RufflePlayer.newest().createPlayer();
            player.style.cssText = `position:absolute;left:0;top:0;width:${width}px;height:${height}px`;
            job = { player, state: "drawing", picture: "", timer: 0, firstFrame: 0, waited: 0 };
            const mine = job;
            player.addEventListener("loadedmetadata", () => {
                if (job !== mine)
                    return;
                mine.firstFrame = performance.now();
                mine.timer = setTimeout(look, firstLook);
            });
            document.body.appendChild(player);
            if (player.shadowRoot) {
                const watch = new MutationObserver(() => {
                    if (showsError(player)) {
                        watch.disconnect();
                        if (job === mine)
                            finish("failed");
                    }
                });
                watch.observe(player.shadowRoot, { childList: true, subtree: true });
            }
            const options = {
                url,
                preferredRenderer: "canvas",
                // A script that never ends is stopped well before the
                // program gives up on the movie.
                maxExecutionDuration: 2,
                autoplay: "on",
                quality: "high",
                scale: "showAll",
                letterbox: "off",
            };
            if (colour)
                options.backgroundColor = colour;
            Promise.resolve(player.ruffle().load(options)).catch(() => {
                if (job === mine)
                    finish("failed");
            });
        },
        poll() {
            if (!job)
                return { state: "idle" };
            return { state: job.state, picture: job.picture, waited: job.waited };
        },
        clear() {
            if (job && job.state === "drawing")
                finish("cancelled");
            job = null;
        },
    };
})();
