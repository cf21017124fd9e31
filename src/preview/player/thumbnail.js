// Draws pictures of movies in the player page, a few at a time, on the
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

    // Movies being drawn, by the program's number for each; those that
    // have ended wait in `ended` for the next poll().
    const jobs = new Map();
    let ended = [];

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

    const finish = (job, state, picture) => {
        if (jobs.get(job.id) !== job)
            return;
        jobs.delete(job.id);
        clearTimeout(job.timer);
        job.player.remove();
        if (state !== "cancelled")
            ended.push({ id: job.id, state, picture: picture || "" });
    };

    const look = (job) => {
        if (jobs.get(job.id) !== job)
            return;
        const canvas = stageCanvas(job.player);
        if (!canvas) {
            finish(job, "failed");
            return;
        }
        const waited = performance.now() - job.firstFrame;
        if (waited + lookAgain <= lastLook && isBlank(canvas)) {
            job.timer = setTimeout(() => look(job), lookAgain);
            return;
        }
        finish(job, "done", canvas.toDataURL("image/png"));
    };

    window.brindlexThumbnail = {
        // Draws the movie at `url` on a stage of width x height CSS pixels,
        // on `colour` ("#RRGGBB") when given; poll() tells how it ended.
        draw(id, url, width, height, colour) {
            const player = window.RufflePlayer.newest().createPlayer();
            player.style.cssText = `position:absolute;left:0;top:0;width:${width}px;height:${height}px`;
            const job = { id, player, timer: 0, firstFrame: 0 };
            jobs.set(id, job);
            player.addEventListener("loadedmetadata", () => {
                if (jobs.get(id) !== job)
                    return;
                job.firstFrame = performance.now();
                job.timer = setTimeout(() => look(job), firstLook);
            });
            document.body.appendChild(player);
            if (player.shadowRoot) {
                const watch = new MutationObserver(() => {
                    if (showsError(player)) {
                        watch.disconnect();
                        finish(job, "failed");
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
            Promise.resolve(player.ruffle().load(options)).catch(() => finish(job, "failed"));
        },
        // The movies that have ended since the last call: [{id, state, picture}].
        poll() {
            const answer = ended;
            ended = [];
            return answer;
        },
        clear() {
            for (const job of [...jobs.values()])
                finish(job, "cancelled");
            ended = [];
        },
    };
})();
