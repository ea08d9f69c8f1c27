// Event pictures on the example page: start and stop the reception of the logged-in device's events
// per channel, see each arriving event with its pictures (served by the picture server), let the
// camera take snapshots, and register faces in the device's face library, one from a picture file or
// a whole folder whose file names carry the persons. "Start" starts the picture server once, names
// the picture folder ("LiveSnapshot") when one is given, then subscribes the channel.
(function (global) {
  'use strict';

  class EventsView {
    // elements: {folder, channel, count, list, faceTag, faceName, faceSex, faceBirthday, facePicture,
    // batchFolder}; page: {call}: the page's own call.
    constructor(elements, page) {
      this.elements = elements;
      this.page = page;
      this.serverStarted = false;
      this.faceFileName = '';
    }

    attach(client) {
      client.on('FDPictureUrl', (params) => this.showFace('face', params));
      client.on('FRPictureUrl', (params) => this.showFace('match', params));
      client.on('PictureUrl', (params) => {
        // The face file the page gave is the picture a registration names.
        if (params.type === 0) { this.faceFileName = String(params.url).split('/').pop(); }
        this.add('picture', 'PictureUrl', params.url, [params.url]);
      });
      for (const name of ['TrafficJunction', 'HumanTrait', 'ClassroomBehavior']) {
        client.on(name, (params) => { if (typeof params !== 'string') { this.showInfo(name, params); } });
      }
      // The events named by their code carry their result as a JSON text with its picture URLs.
      client.on('*', (message) => {
        if (typeof message.params !== 'string') { return; }
        let result = null;
        try { result = JSON.parse(message.params); } catch (error) { return; }
        if (result && typeof result === 'object' && Object.keys(result).some((key) => key.startsWith('url'))) {
          this.showInfo(message.event, { info: result });
        }
      });
      client.on('FaceInfoRegister', (params) => this.add('register', 'FaceInfoRegister',
        'Tag ' + (params && params.Tag) + ', Status ' + (params && params.Status) + (params && params.FileName ? ', ' + params.FileName : ''), []));
      client.on('RegPicNum', (params) => this.add('count', 'RegPicNum', params.num + ' pictures, status ' + params.status, []));
      client.on('CatchPicture', (params) => this.add('snapshot', 'CatchPicture', params.name, []));
      client.on('RecordDiskFull', (params) => this.add('disk', 'RecordDiskFull', params.path, []));
    }

    // The channel field counts as the device rows do (CH1 first); the calls take it from 0.
    channel() { return Math.max(0, (Number(this.elements.channel.value) || 1) - 1); }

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
        if (key in info) { words.push(key === 'channel' ? channelName(info.channel) : key + ' ' + info[key]); }
      }
      for (const candidate of info.Candidate || []) {
        if (!candidate) { continue; }
        words.push('candidate ' + (candidate.Name || '?') + ' ' + candidate.Similarity + '%');
        urls.push(...(candidate.CandidateUrl || []).filter(Boolean));
      }
      this.add(kind, kind === 'face' ? 'FDPictureUrl' : 'FRPictureUrl', words.join(', '), urls);
    }

    // Every picture URL anywhere in an event's "info" object.
    showInfo(event, params) {
      const urls = [];
      const words = [];
      const walk = (value, key) => {
        if (typeof value === 'string' && /^http:\/\/127\.0\.0\.1:/.test(value)) { urls.push(value); return; }
        if (value && typeof value === 'object') { for (const k of Object.keys(value)) { walk(value[k], k); } return; }
        if (key === 'channel') { words.push(channelName(value)); return; }
        if (['CarPlate', 'VehicleType', 'ClassroomAction', 'Sex', 'Time', 'time'].includes(key)) { words.push(key + ' ' + value); }
      };
      walk(params && params.info, '');
      this.add('info', event, words.join(', '), urls, event);
    }

    // One face: the picture file is copied in ("SetFaceFilePath"), queued ("RegisterFaceInfo") and
    // registered ("SyncFaceRecognitionDB").
    async registerFace() {
      const e = this.elements;
      const picture = e.facePicture.value.trim();
      if (picture) {
        this.faceFileName = '';
        const copied = await this.page.call('SetFaceFilePath', { fileName: picture });
        if (!copied || copied.result !== true) { return copied; }
        for (let i = 0; i < 100 && !this.faceFileName; ++i) { await new Promise((r) => setTimeout(r, 20)); }
      }
      const person = { tag: e.faceTag.value, Name: e.faceName.value, Sex: e.faceSex.value, Birthday: e.faceBirthday.value };
      const queued = await this.page.call('RegisterFaceInfo', { JsonConfig: JSON.stringify(person), szName: this.faceFileName, nOperateType: 1 });
      if (!queued || queued.result !== true) { return queued; }
      return this.page.call('SyncFaceRecognitionDB', {});
    }

    countBatch() { return this.page.call('GetPicFileNum', { szFilePath: this.elements.batchFolder.value.trim() }); }
    startBatch() { return this.page.call('StartBatchRegister', { JsonConfig: '{}' }); }
    stopBatch() { return this.page.call('StopBatchRegister', { nChannel: -1 }); }

    add(kind, event, text, urls, name) {
      const entry = document.createElement('div');
      entry.className = 'event-entry';
      entry.dataset.kind = kind;
      if (name) { entry.dataset.event = name; }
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

  // An event's channel (counted from 0) as the device rows name it (CH1 first).
  function channelName(channel) {
    return typeof channel === 'number' ? 'CH' + (channel + 1) : 'channel ' + channel;
  }

  global.EventsView = EventsView;
})(window);
