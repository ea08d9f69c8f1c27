// Review of an alarm that may be false, on the example page: the alarm's record is downloaded from
// the logged-in device ("DownloadMisreportVideo"), its slice plays in the selected window with the
// analysis shown ("PlayMisreportVideo"), presses on tracked objects select them once selection is
// on, and a capture cuts pictures of the selected objects from the played frames into a material
// folder ("CaptureMisreportMaterial"), listed with the events. Times are the record's wall-clock
// times, "YYYY-MM-DD hh:mm:ss" in local time, as the frames carry them.
(function (global) {
  'use strict';

  // A local time text as the component takes it: ms since 1970 as a JSON real (the half ms keeps
  // it a real; the component cuts it to the ms).
  function timeMs(text) {
    const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})$/.exec(String(text).trim());
    if (!m) { return NaN; }
    return new Date(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]).getTime() + 0.5;
  }

  class AlarmReview {
    // elements: {path, start, end, from, to, interval, info, list}; page: {call}.
    constructor(elements, page) {
      this.elements = elements;
      this.page = page;
      this.localPath = '';
      this.player = 0;
      this.selected = new Set();
      this.downloaded = null;
    }

    attach(client) {
      client.on('MisreportVideoDownloaded', (params) => {
        if (this.downloaded) { this.downloaded(params); }
      });
      client.on('MisreportObjectSelected', (params) => {
        if (params.selected) { this.selected.add(params.objectID); } else { this.selected.delete(params.objectID); }
        this.show();
      });
      client.on('MisreportMaterialCaptured', (params) => this.addEntry('material', 'MisreportMaterialCaptured ' + params.materialPah, params.materialPah));
    }

    times() {
      const e = this.elements;
      return { videoStart: timeMs(e.start.value), videoEnd: timeMs(e.end.value),
               playStart: timeMs(e.from.value || e.start.value), playEnd: timeMs(e.to.value || e.end.value) };
    }

    // Downloads the record, then plays its slice; answers the player ID (0 on failure).
    async review() {
      const t = this.times();
      if (Object.values(t).some(Number.isNaN)) { this.show('times as YYYY-MM-DD hh:mm:ss'); return 0; }
      const done = new Promise((resolve) => { this.downloaded = resolve; });
      const started = await this.page.call('DownloadMisreportVideo', { remotePath: this.elements.path.value.trim() });
      if (!started || started.result !== 1) { this.show('the download did not start'); return 0; }
      this.show('downloading');
      const event = await done;
      this.downloaded = null;
      if (!event.result) { this.show('the download failed'); return 0; }
      this.localPath = event.localPath;
      const reply = await this.page.call('PlayMisreportVideo', {
        localPath: this.localPath, videoStartTimetamp: t.videoStart, videoEndTimetamp: t.videoEnd,
        playStartTimetamp: t.playStart, playEndTimetamp: t.playEnd, play: true });
      this.player = reply && reply.result > 0 ? reply.result : 0;
      this.selected.clear();
      this.show(this.player ? '' : 'the slice did not play');
      return this.player;
    }

    select() { return this.page.call('EnableMisreportObjectsSelection', { playID: this.player }); }

    // The condition is a JSON text whose times must be reals.
    capture() {
      const t = this.times();
      const interval = Math.max(0, Number(this.elements.interval.value) || 0);
      const condition = '{"videoStartTimetamp": ' + t.videoStart + ', "videoEndTimetamp": ' + t.videoEnd +
        ', "playStartTimetamp": ' + t.playStart + ', "playEndTimetamp": ' + t.playEnd +
        ', "CaptureInterval": ' + Math.round(interval) + ', "objectIDList": ' + JSON.stringify([...this.selected]) + '}';
      return this.page.call('CaptureMisreportMaterial', { localFile: this.localPath, condition });
    }

    async clear() {
      const reply = await this.page.call('ClearMisreportMaterialEnvironment', {});
      this.player = 0;
      this.localPath = '';
      this.selected.clear();
      this.show();
      return reply;
    }

    show(problem) {
      const info = this.elements.info;
      info.dataset.player = String(this.player);
      info.dataset.selected = JSON.stringify([...this.selected]);
      info.textContent = problem || (this.player ? 'player ' + this.player + ', selected ' + ([...this.selected].join(', ') || 'none') : '');
    }

    addEntry(kind, text, folder) {
      const entry = document.createElement('div');
      entry.className = 'event-entry';
      entry.dataset.kind = kind;
      entry.dataset.folder = folder;
      entry.textContent = text;
      this.elements.list.prepend(entry);
    }
  }

  global.AlarmReview = AlarmReview;
})(window);
