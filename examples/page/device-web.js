// The device's own web interface on the example page, for the device of the latest login: the
// custom and the time title it burns into its picture ("SetOSDTitle", "SetTimeTitle"), its clock set
// to this computer's ("SetSystemTime"), and its configuration file saved into a local file or
// restored from one ("ExportConfigFile", "ImportConfigFile"; the file must lie in a page folder of the settings).
// The outcome of a file transfer comes as "ConfigFileExported" or "ConfigFileImported".
(function (global) {
  'use strict';

  class DeviceWeb {
    // elements: {title, left, top, blend, file, session, state}; page: {call}: the page's own call.
    constructor(elements, page) {
      this.elements = elements;
      this.page = page;
      this.waiting = null;  // resolves with the event of the transfer in flight
    }

    attach(client) {
      client.on('ConfigFileExported', (params) => this.showTransfer('export', params));
      client.on('ConfigFileImported', (params) => this.showTransfer('import', params));
    }

    place() {
      return {
        channel: 0, flag: this.elements.blend.checked ? 1 : 0, fontType: 0, fontSize: 0,
        left: Number(this.elements.left.value), top: Number(this.elements.top.value), color: '#FFFFFF',
      };
    }

    async setTitle() {
      const reply = await this.page.call('SetOSDTitle', Object.assign(this.place(), { title: this.elements.title.value }));
      this.setText(reply && reply.result === true ? 'title sent' : 'title refused', 'title');
    }

    async setTimeTitle() {
      const reply = await this.page.call('SetTimeTitle', this.place());
      this.setText(reply && reply.result === true ? 'time title sent' : 'time title refused', 'timeTitle');
    }

    async setClock(now = new Date()) {
      const reply = await this.page.call('SetSystemTime', {
        year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate(),
        hour: now.getHours(), minut: now.getMinutes(), second: now.getSeconds(),
      });
      const set = Boolean(reply && reply.result === true);
      this.setText(set ? 'clock set' : 'clock not set', 'clock');
      return set;
    }

    // Starts a transfer and answers its event's params (null when the call was refused).
    async transfer(kind) {
      const method = kind === 'export' ? 'ExportConfigFile' : 'ImportConfigFile';
      const ended = new Promise((resolve) => { this.waiting = resolve; });
      const reply = await this.page.call(method, { sessionID: this.elements.session.value, fileName: this.elements.file.value });
      if (!reply || reply.result !== true) {
        this.waiting = null;
        this.setText(kind + ' refused', kind);
        return null;
      }
      this.setText(kind + 'ing', kind);
      return ended;
    }

    showTransfer(kind, params) {
      const text = params.success ? kind + 'ed' : kind + ' failed (' + params.code + ': ' + params.error + ')';
      this.setText(text, kind);
      if (this.waiting) { const resolve = this.waiting; this.waiting = null; resolve(params); }
    }

    setText(text, what) {
      this.elements.state.textContent = text;
      this.elements.state.dataset.what = what;
    }
  }

  global.DeviceWeb = DeviceWeb;
})(typeof window !== 'undefined' ? window : globalThis);
