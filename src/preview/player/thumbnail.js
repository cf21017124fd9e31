// Draws pictures of movies in the player page, a few at a time, on the
// canvas renderer, whose pixels the page can read back (a WebGL canvas keeps
// none once drawn). The program starts a picture with draw() and asks poll()
// until the picture is there; the page has no other channel to it.
"use strict";
(() => {
    // The picture is the first frame that shows something of the movie: a
    // stage in one colour is looked at again until the movie has had this
    // long since its first frame, and then taken as it is.
    const blankAllowance = 3000;
    const lookAgain = 100;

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
        window.brindlexPreview.forgetPictureBase(job.base);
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
        if (waited + lookAgain <= blankAllowance && isBlank(canvas)) {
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
            // The movie's folder: its own address for the names it asks for.
            const base = url.slice(0, url.lastIndexOf("/") + 1);
            const job = { id, player, base, timer: 0, firstFrame: 0 };
            window.brindlexPreview.addPictureBase(base);
            jobs.set(id, job);
            player.addEventListener("loadedmetadata", () => {
                if (jobs.get(id) !== job)
                    return;
                job.firstFrame = performance.now();
                // Ruffle draws in its own animation-frame callback, which
                // runs before this one: the first frame is on the stage then.
                requestAnimationFrame(() => look(job));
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
                base,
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
        // Gives up on the movies the program has waited for too long.
        cancel(ids) {
            for (const id of ids) {
                const job = jobs.get(id);
                if (job)
                    finish(job, "cancelled");
            }
        },
        clear() {
            for (const job of [...jobs.values()])
                finish(job, "cancelled");
            ended = [];
        },
    };
})();
