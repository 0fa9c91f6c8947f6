// Reads a fragmented MP4 (initialisation segment followed by media segments) with mp4box.js
// and prints one JSON line: the tracks with their codec strings, whether any track carries an
// edit list, and per track the fragments whose tfdt does not continue the previous fragment.
//
//   node fmp4_check.js <folder holding node_modules/mp4box> <file>
'use strict';
const fs = require('fs');
const path = require('path');
const MP4Box = require(path.join(process.argv[2], 'node_modules', 'mp4box'));

const bytes = fs.readFileSync(process.argv[3]);
const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
buffer.fileStart = 0;
const file = MP4Box.createFile();
let info = null;
file.onReady = (i) => { info = i; };
file.appendBuffer(buffer);
file.flush();

const moov = file.moov;
const trexDuration = {};
for (const trex of (moov && moov.mvex && moov.mvex.trexs) || [])
  trexDuration[trex.track_id] = trex.default_sample_duration;

const report = { tracks: [], editLists: 0, fragments: (file.moofs || []).length, discontinuities: [], checked: 0 };
for (const trak of (moov && moov.traks) || []) {
  if (trak.edts && trak.edts.elst) report.editLists += 1;
}
if (info)
  for (const t of info.tracks) report.tracks.push({ id: t.id, codec: t.codec });

const next = {};
for (const moof of file.moofs || []) {
  for (const traf of moof.trafs || []) {
    const id = traf.tfhd.track_id;
    if (!traf.tfdt) {
      report.discontinuities.push({ track: id, reason: 'no tfdt' });
      continue;
    }
    const base = Number(traf.tfdt.baseMediaDecodeTime);
    if (next[id] !== undefined) {
      report.checked += 1;
      if (next[id] !== base) report.discontinuities.push({ track: id, expected: next[id], tfdt: base });
    }
    const defaultDuration = traf.tfhd.default_sample_duration !== undefined
      ? traf.tfhd.default_sample_duration : trexDuration[id];
    let span = 0;
    for (const trun of traf.truns || []) {
      for (let i = 0; i < trun.sample_count; i += 1) {
        const d = trun.sample_duration && trun.sample_duration[i] !== undefined ? trun.sample_duration[i] : defaultDuration;
        span += d || 0;
      }
    }
    next[id] = base + span;
  }
}
process.stdout.write(JSON.stringify(report) + '\n');
