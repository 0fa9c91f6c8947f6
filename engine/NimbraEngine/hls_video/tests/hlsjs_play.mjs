// Plays a master playlist with hls.js in headless Chromium and prints one JSON line:
// {"ended":bool,"frames":<decoded video frames>,"error":...}.
//   node hlsjs_play.mjs <node_modules dir> <chromium> <master playlist URL> <timeout s>
import { createRequire } from 'module';
import path from 'path';

const [modules, chromium, url, timeoutText] = process.argv.slice(2);
const require = createRequire(path.join(modules, 'x.js'));
const puppeteer = require('puppeteer-core');
const hlsPath = path.join(modules, 'hls.js', 'dist', 'hls.min.js');
const timeout = Number(timeoutText || '120') * 1000;

const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-web-security', '--autoplay-policy=no-user-gesture-required', '--mute-audio', '--disable-gpu'],
});
let result = { ended: false, frames: 0 };
try {
    const page = await browser.newPage();
    page.on('console', (m) => process.stderr.write('page: ' + m.text() + '\n'));
    // The local server sends no CORS headers (its only client is the platform player): the
    // blank test page may read it with web security off.
    await page.setContent('<video id="v" muted playsinline></video>');
    await page.addScriptTag({ path: hlsPath });
    result = await page.evaluate((source, limit) => new Promise((resolve) => {
        const video = document.getElementById('v');
        const finish = (extra) => resolve(Object.assign({
            ended: video.ended,
            frames: video.getVideoPlaybackQuality().totalVideoFrames,
            dropped: video.getVideoPlaybackQuality().droppedVideoFrames,
            currentTime: video.currentTime,
            duration: video.duration,
        }, extra || {}));
        if (!Hls.isSupported()) return finish({ error: 'MSE unsupported' });
        const hls = new Hls({ enableWorker: false });
        hls.on(Hls.Events.ERROR, (_, data) => { if (data.fatal) finish({ error: data.type + ':' + data.details }); });
        video.addEventListener('ended', () => setTimeout(() => finish(), 200));
        setTimeout(() => finish({ error: 'timeout' }), limit);
        hls.loadSource(source);
        hls.attachMedia(video);
        hls.on(Hls.Events.MANIFEST_PARSED, () => { video.playbackRate = 4; video.play().catch((e) => finish({ error: String(e) })); });
    }), url, timeout);
} finally {
    await browser.close();
}
console.log(JSON.stringify(result));
