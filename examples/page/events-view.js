// Event pictures on the example page: start and stop the reception of the logged-in device's events
// per channel, see each arriving face event with its pictures (served by the picture server), and
// let the camera take snapshots. "Start" starts the picture server once, names the picture folder
// ("LiveSnapshot") when one is given, then subscribes the channel.
(function (global) {
  'use strict';

  class EventsView {
    // elements: {folder, channel, count, list}; page: {call}: the page's own call.
    constructor(elements, page) {
      this.elements = elements;
      this.page = page;
      this.serverStarted = false;
    }

    attach(client) {
      client.on('FDPictureUrl', (params) => this.showFace('face', params));
      client.on('FRPictureUrl', (params) => this.showFace('match', params));
      client.on('PictureUrl', (params) => this.add('picture', 'PictureUrl', params.url, [params.url]));
      client.on('CatchPicture', (params) => this.add('snapshot', 'CatchPicture', params.name, []));
      client.on('RecordDiskFull', (params) => this.add('disk', 'RecordDiskFull', params.path, []));
    }

    channel() { return Number(this.elements.channel.value) || 0; }

    async start() {
      if (!this.serverStarted) {
        const server = await this.page.call('StartHttpServer', {});
        this.serverStarted = Boolean(server && server.result > 0);
      }
      const folder = this.elements.folder.value.trim();
      if (folder) { await this.page.call('SetStoragePath', { pathKey: 'LiveSnapshot', path: folder }); }
      return this.page.call('StartRecvFacePic', { nChannel: this.channel() });
    }

    stop() { return this.page.call('StopRecvFacePic', { nChannel: this.channel() }); }

    snapshot() {
      const count = Math.max(1, Number(this.elements.count.value) || 1);
      return this.page.call('CatchPictureFromDev', { num: count, nChannel: this.channel(), bOpen: false });
    }

    // "info" is the event's attributes as a JSON text; its "url" and the candidates' URLs are pictures.
    showFace(kind, params) {
      let info = {};
      try { info = JSON.parse(params.info); } catch (error) { info = {}; }
      const urls = info.url ? [info.url] : [];
      const words = [];
      for (const key of ['channel', 'Time', 'Sex', 'Age', 'Glasses', 'Emotion']) {
        if (key in info) { words.push(key + ' ' + info[key]); }
      }
      for (const candidate of info.Candidate || []) {
        if (!candidate) { continue; }
        words.push('candidate ' + (candidate.Name || '?') + ' ' + candidate.Similarity + '%');
        urls.push(...(candidate.CandidateUrl || []).filter(Boolean));
      }
      this.add(kind, kind === 'face' ? 'FDPictureUrl' : 'FRPictureUrl', words.join(', '), urls);
    }

    add(kind, event, text, urls) {
      const entry = document.createElement('div');
      entry.className = 'event-entry';
      entry.dataset.kind = kind;
      const title = document.createElement('span');
      title.textContent = event + ': ' + text;
      entry.appendChild(title);
      for (const url of urls) {
        const picture = document.createElement('img');
        picture.className = 'event-picture';
        picture.alt = url;
        picture.src = url;
        entry.appendChild(picture);
      }
      this.elements.list.prepend(entry);
    }
  }

  global.EventsView = EventsView;
})(window);
