// The device tools row of the example page, below the video area: on the selected window, the
// temperature of a clicked point ("EnableCheck", "PointTemper"), stereo calibration points placed
// with the mouse ("SetCalbrationNumType", "SteroCalibrationData") and their check ("EnableCheckCalibrate",
// "checkCalibrate", "SetCheckCalibrateResult"), and the aiming grid ("NetShowMode", "ActiveBluePoint");
// and a serial channel through the device of the latest login ("CreateTransComChannel",
// "SendTransComData" as text or hexadecimal, "TransComDataInfo", "DestroyTransComChannel").
(function (global) {
  'use strict';

  class DeviceTools {
    // element: the row's container; page: {call, selectWindow()}: the page's own call (shows and
    // marks the reply) and the selection of the page's window in the display.
    constructor(element, page) {
      this.element = element;
      this.page = page;
      this.checking = false;
      this.calibrationCheck = false;
      this.channel = 0;
      this.build();
    }

    build() {
      const e = this.element;
      e.textContent = '';
      const temperature = this.button('Temperature: off', 'temperCheck', async () => {
        await this.page.selectWindow();
        const reply = await this.page.call('EnableCheck', { bFlag: !this.checking });
        if (reply && reply.result === true) { this.checking = !this.checking; }
        temperature.textContent = 'Temperature: ' + (this.checking ? 'on' : 'off');
      });
      const count = this.input('stereoCount', '4', 2);
      const verdict = this.input('stereoVerdict', 'OK', 8);
      const check = this.button('Check: off', 'stereoCheck', async () => {
        await this.page.selectWindow();
        const reply = await this.page.call('EnableCheckCalibrate', { bEnable: !this.calibrationCheck });
        if (reply && reply.result === true) { this.calibrationCheck = !this.calibrationCheck; }
        check.textContent = 'Check: ' + (this.calibrationCheck ? 'on' : 'off');
      });
      const mode = document.createElement('select');
      mode.id = 'gridMode';
      for (const [value, label] of [[0, 'none'], [1, 'centre'], [2, 'grid'], [3, 'centre and grid']]) {
        const option = document.createElement('option');
        option.value = String(value);
        option.textContent = label;
        mode.appendChild(option);
      }
      mode.onchange = async () => {
        await this.page.selectWindow();
        this.page.call('NetShowMode', { nMode: Number(mode.value) });
      };
      const blue = document.createElement('input');
      blue.type = 'checkbox';
      blue.id = 'gridBluePoint';
      blue.checked = true;
      blue.onchange = () => this.page.call('ActiveBluePoint', { enable: blue.checked });
      const comType = this.input('serialComType', '1', 6);
      const text = this.input('serialText', 'hello', 16);
      const hex = document.createElement('input');
      hex.type = 'checkbox';
      hex.id = 'serialHex';
      const first = document.createElement('div');
      first.append(temperature, ' ', this.span('temperature'), ' \u00a0 stereo points ', count,
        this.button('SetCalbrationNumType', 'stereoOn', async () => {
          await this.page.selectWindow();
          this.page.call('SetCalbrationNumType', { Num: Number(count.value), Type: 0 });
        }),
        this.button('ClearAllCalbrarionConfig', 'stereoClear', () => this.page.call('ClearAllCalbrarionConfig', {})),
        check, ' verdict ', verdict,
        this.button('SetCheckCalibrateResult', 'stereoVerdictSet', () => this.page.call('SetCheckCalibrateResult', { result: verdict.value })),
        ' ', this.span('stereo'), ' \u00a0 aiming grid ', mode, ' ', this.label(blue, 'blue point'));
      const second = document.createElement('div');
      second.append('serial port ', comType,
        this.button('CreateTransComChannel', 'serialOpen', async () => {
          const reply = await this.page.call('CreateTransComChannel', { comType: Number(comType.value), baudrate: 9600, databits: 8, stopbits: 1, parity: 0 });
          this.channel = reply && reply.result > 0 ? reply.result : 0;
        }),
        ' send ', text, ' ', this.label(hex, 'hexadecimal'),
        this.button('SendTransComData', 'serialSend', () =>
          this.page.call('SendTransComData', { Trans232Handle: this.channel, pBuf: text.value, nLen: hex.checked ? 0 : text.value.length })),
        this.button('DestroyTransComChannel', 'serialClose', async () => {
          const reply = await this.page.call('DestroyTransComChannel', { Trans232Handle: this.channel });
          if (reply && reply.result === true) { this.channel = 0; }
        }),
        ' received ', this.span('serialData'));
      e.append(first, second);
    }

    // Shows what the tools report.
    attach(client) {
      client.on('PointTemper', (params) => this.show('temperature', params.Temper));
      client.on('SteroCalibrationData', (params) => this.show('stereo', (params.SteroCalibrationData || [])
        .map(([x, y]) => Math.round(x) + ',' + Math.round(y)).join(' ')));
      client.on('checkCalibrate', (params) => this.show('stereo', 'check at ' + (params.CheckPoint || []).map(Math.round).join(',')));
      client.on('TransComDataInfo', (params) => {
        // Bytes below the space are shown as hexadecimal.
        const data = String(params.data).replace(/[\u0000-\u001f]/g, (c) => '\\x' + c.charCodeAt(0).toString(16).padStart(2, '0'));
        this.show('serialData', data);
      });
    }

    show(id, text) {
      const shown = document.getElementById(id);
      if (shown) { shown.textContent = text; }
    }
  }

  Object.assign(DeviceTools.prototype, global.PageElements);
  global.DeviceTools = DeviceTools;
})(typeof window !== 'undefined' ? window : globalThis);
