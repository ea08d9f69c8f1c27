// Local files on the example page: the watermark check of a recording or a snapshot picture, the
// files of a folder ("ListDirectory", ten a time in "WaterMarkFilesInfo"; a click on a name takes it
// as the file), and the conversion of a recording into another container ("StartConvertVideoFile").
// What the components report comes as events: "WaterMarkPos" (progress and end of a check),
// "WaterMarkInfo" (the watermark found, or an error at a frame) and "ConvertVideoFileStatus".
(function (global) {
  'use strict';

  const POS_TEXT = { 1: 'checked', '-1': 'stopped', '-2': 'empty file', '-3': 'file not read' };
  const ERROR_TEXT = { 2: 'watermark error', 3: 'frame data altered', 4: 'frame missing' };

  class LocalFiles {
    // elements: {filePath, watermark, fileDir, filter, files, destFile, destType, destWidth,
    // destHeight, forceEncode, conversion}; page: {call}: the page's own call (shows and marks it).
    constructor(elements, page) {
      this.elements = elements;
      this.page = page;
      this.reports = [];
      this.checked = null;     // resolves when a check ends
      this.converted = null;   // resolves at 100 percent
    }

    attach(client) {
      client.on('WaterMarkPos', (params) => this.showPosition(params));
      client.on('WaterMarkInfo', (params) => this.showReport(params));
      client.on('WaterMarkFilesInfo', (params) => this.addFiles(params));
      client.on('ConvertVideoFileStatus', (params) => this.showConversion(params));
    }

    // A picture is checked in the call itself; a recording answers true and reports as it goes.
    async verify() {
      const path = this.elements.filePath.value;
      this.reports = [];
      this.setText(this.elements.watermark, 'checking', '');
      const ended = new Promise((resolve) => { this.checked = resolve; });
      const reply = await this.page.call('StartVerifyWatermark', { fullPath: path });
      if (/\.(jpg|JPG|jpeg|JPEG)$/.test(path)) {
        const verdict = reply && reply.result === true ? 'genuine' : 'not verified';
        this.setText(this.elements.watermark, 'picture ' + verdict, verdict);
        return verdict;
      }
      if (!reply || reply.result !== true) {
        this.setText(this.elements.watermark, 'not started', 'failed');
        return 'failed';
      }
      return ended;
    }

    showPosition(params) {
      if (params.status === 0) {
        this.setText(this.elements.watermark, 'checking ' + params.pos + '%', '');
        return;
      }
      const errors = this.reports.filter((r) => r.errType !== 1);
      const found = this.reports.find((r) => r.errType === 1);
      let text = POS_TEXT[params.status] || 'status ' + params.status;
      if (params.status === 1) {
        text += found ? ': watermark "' + found.waterMark + '"' : ': no watermark';
        text += errors.length ? ', ' + errors.map((r) => ERROR_TEXT[r.errType] + ' at ' + r.time).join(', ') : ', no error';
      }
      const verdict = params.status === 1 ? (found && !errors.length ? 'genuine' : 'altered') : text;
      this.setText(this.elements.watermark, text, verdict);
      if (this.checked) { this.checked(verdict); this.checked = null; }
    }

    showReport(params) {
      this.reports.push(params);
    }

    async list() {
      const rows = this.elements.files;
      while (rows.rows.length > 1) { rows.deleteRow(1); }
      return this.page.call('ListDirectory', { fileDir: this.elements.fileDir.value, filter: this.elements.filter.value });
    }

    addFiles(params) {
      for (const file of params.Files) {
        const row = this.elements.files.insertRow();
        row.className = 'file-row';
        for (const cell of [file.Name, file.Length, file.CreateTime]) { row.insertCell().textContent = cell; }
        row.onclick = () => { this.elements.filePath.value = params.WaterMarkDir + '/' + file.Name; };
      }
    }

    async convert() {
      const e = this.elements;
      this.setText(e.conversion, 'starting', '');
      const done = new Promise((resolve) => { this.converted = resolve; });
      const reply = await this.page.call('StartConvertVideoFile', {
        srcFileName: e.filePath.value, destFileName: e.destFile.value, destType: e.destType.value,
        width: Number(e.destWidth.value), height: Number(e.destHeight.value), forceEncode: e.forceEncode.checked,
      });
      if (!reply || reply.result !== 0) {
        this.setText(e.conversion, 'not started (' + (reply ? reply.result : 'no reply') + ')', 'failed');
        return 'failed';
      }
      return done;
    }

    showConversion(params) {
      this.setText(this.elements.conversion, params.fileName + ': ' + params.process + '%', params.process >= 100 ? 'done' : '');
      if (params.process >= 100 && this.converted) { this.converted('done'); this.converted = null; }
    }

    async stopConversion() {
      const reply = await this.page.call('StopConvertVideoFile', {});
      return reply && reply.result === true;
    }

    setText(element, text, state) {
      element.textContent = text;
      element.dataset.state = state;
    }
  }

  global.LocalFiles = LocalFiles;
})(typeof window !== 'undefined' ? window : globalThis);
