// Live video on the example page: the set-up sequence a page runs before its first device call, a
// list of logged-in devices with their channels, and a grid of the display's windows. A click on a
// channel starts its live video in the selected window; "Close" ends it. The windows' states come
// from the page events "RealTimeVideoStateChanged" (0 closed, 1 playing, 2 the device stream
// failed, with the channel that plays) and "CloseWindow" (the window's own close button), and from
// the panels that show something else in a window (a playback, a picture, a radar map); a login
// changes none of them. The window a channel was opened in stays selected, and every panel that
// acts on the selected window names it (elements of class "on-window"). A device's row lists the
// channels the device says it has ("GetChannelTotal"). A channel
// opened in a second window leaves the first one: that window says where the channel went. A device
// that drops ("DeviceConnectionChanged" false) closes its windows; when it is back, the windows that
// lost their video to the drop play it again, and a window the user closed meanwhile stays closed.
(function (global) {
  'use strict';

  // The most windows the display has: the layout chooser offers 1, 4, 9 and 16 of them.
  const MAX_WINDOWS = 16;
  const STATE_TEXT = { 0: 'closed', 1: 'playing', 2: 'device stream failed', connecting: 'connecting', playback: 'playing back' };

  class LiveView {
    // elements: {devices, windows, windowCount, layout, ip, svrPort, userName, password, channels};
    // page: {call, createPluginWindow, login, setStorage}: the page's own call (shows and marks the
    // reply), its window set-up, its login of the form's device and its storage folders.
    constructor(elements, page) {
      this.elements = elements;
      this.page = page;
      this.selected = 0;
      this.players = new Map();  // node index -> player id
      this.channels = new Map();  // node index -> {deviceId, channel} of the live video it plays
      this.moved = new Set();  // windows shown as left by their channel before their closing event came
      this.lost = new Map();  // node index -> the {deviceId, channel} a device's drop took from it
      this.cells = [];
      this.lastDevice = 0;
      this.addresses = new Map();  // device id -> its address, as the grid names it
      this.windowReady = false;
      this.displayWindows = 0;
    }

    // Listens to the events of a newly connected client.
    attach(client) {
      client.on('RealTimeVideoStateChanged', (params) => this.showLiveState(params));
      // A click on the video selects its window too: follow the display's selection.
      client.on('SelectedView', (params) => this.select(params.nodeIndex));
      client.on('CloseWindow', (params) => {
        // The close button's event carries the player id it closed.
        for (const [node, player] of this.players) {
          if (player === params.nodeIndex) { this.closedByTheUser(node); this.showState(node, 0); }
        }
      });
      client.on('DeviceConnectionChanged', (params) => this.onConnectionChanged(params.deviceID, params.connected));
    }

    // The windows of a dropped device wait for it; once it is back they play again.
    onConnectionChanged(deviceId, connected) {
      if (!connected) {
        for (const [node, playing] of this.channels) {
          if (playing.deviceId === deviceId) { this.lost.set(node, playing); }
        }
        return null;
      }
      return this.reopenLost(deviceId);
    }

    async reopenLost(deviceId) {
      for (const [node, stream] of [...this.lost]) {
        if (stream.deviceId !== deviceId) { continue; }
        this.lost.delete(node);
        await this.playIn(node, stream.deviceId, stream.channel);
      }
    }

    // A window the user closed: nothing brings its video back, not even its device's return.
    closedByTheUser(node) {
      this.forget(node);
      this.lost.delete(node);
    }

    // The order the components need: the plugin window (which loads them), the protocol, the
    // page's "initialized" notice, then the display (a login before it would make a one-window
    // display of its own), then the login. Pressed again after a failure, it goes on from the step
    // that failed: what is done stays done (a display exists only once), and a device that is
    // logged in already is not logged in again.
    async runSequence() {
      if (!this.windowReady) {
        const window = await this.page.createPluginWindow();
        if (!window || window.result !== true) { return null; }
        await this.page.call('SetNetProtocolType', { protocol: 'Protocol2' });
        await this.page.call('NoticeInitializedSignal', {});
        this.windowReady = true;
      }
      if (this.displayWindows === 0) {
        // As many windows as the layout chooser offers; the chosen count of them is shown.
        const display = await this.page.call('CreateMultiNodeDisplay', { num: MAX_WINDOWS });
        if (!display || display.result !== true) { return null; }
        this.displayWindows = MAX_WINDOWS;
        if (!(await this.showLayout(this.shownCount()))) { return null; }
      }
      if (this.page.setStorage && !(await this.page.setStorage())) { return null; }
      return this.login();
    }

    // The number of windows the form asks for (4 when it names no number); the display refuses one
    // it does not have, and the page says why.
    shownCount() {
      const text = this.elements.windowCount.value.trim();
      return text && Number.isFinite(Number(text)) ? Number(text) : 4;
    }

    // Shows `count` windows of the display and as many cells in the page's grid.
    async showLayout(count) {
      if (this.displayWindows === 0) {
        this.elements.windowCount.value = String(count);
        return true;
      }
      const reply = await this.page.call('SwicthMultiWndNum', { num: count });
      if (!reply || reply.result !== true) { return false; }
      this.elements.windowCount.value = String(count);
      if (this.elements.layout) { this.elements.layout.value = String(count); }
      this.buildGrid(count);
      if (this.onLayout) { this.onLayout(count); }
      return true;
    }

    // The device of the form, through the page's one login (which keeps a logged-in device).
    async login() {
      const e = this.elements;
      const reply = await this.page.login();
      if (reply && typeof reply.result === 'number' && reply.result > 0) {
        this.addDevice(reply.result, e.ip.value, await this.channelTotal(reply.result));
        if (this.page.deviceAdded) { this.page.deviceAdded(reply.result); }
      }
      return reply;
    }

    // The grid of `count` windows; the states of the windows that stay are kept.
    buildGrid(count) {
      const grid = this.elements.windows;
      const states = this.cells.map(({ cell }) => ({ state: cell.dataset.state, text: cell.dataset.text, channel: cell.dataset.channel }));
      grid.textContent = '';
      // Laid out as the display lays out its windows: two, three or four a row.
      grid.style.setProperty('--side', String(Math.max(1, Math.ceil(Math.sqrt(count)))));
      this.cells = [];
      for (let node = 0; node < count; ++node) {
        const cell = document.createElement('div');
        cell.className = 'window-cell';
        cell.dataset.node = String(node);
        cell.dataset.state = '0';
        const label = document.createElement('span');
        const close = document.createElement('button');
        close.textContent = 'Close';
        close.className = 'close-window';
        close.onclick = (event) => { event.stopPropagation(); this.closeWindow(node); };
        cell.append(label, close);
        cell.onclick = () => this.choose(node);
        grid.appendChild(cell);
        this.cells.push({ cell, label });
        const kept = states[node] || { state: 0 };
        this.showState(node, kept.state, kept.text, kept.channel === undefined ? undefined : Number(kept.channel));
      }
      this.select(0);
    }

    select(node) {
      this.selected = node;
      this.cells.forEach(({ cell }, index) => cell.classList.toggle('selected', index === node));
      this.nameSelected();
    }

    // What the selected window shows, in the words of the grid: "Window 3: 192.168.1.111 CH1 playing".
    selectedName() {
      const entry = this.cells[this.selected];
      return entry ? entry.label.textContent : 'Window ' + (this.selected + 1);
    }

    nameSelected() {
      for (const element of document.querySelectorAll('.on-window')) {
        element.textContent = 'On the selected window, ' + this.selectedName();
        element.dataset.node = String(this.selected);
      }
    }

    // Selects the window in the display as well, so that window calls (PTZ, snapshots) act on it;
    // a window the display does not show (one window shown) stays unselected.
    async choose(node) {
      const previous = this.selected;
      this.select(node);
      const reply = await this.page.call('SelectVideoWindow', { nodeIndex: node });
      if (reply && reply.result === false) { this.select(previous); }
      return reply;
    }

    // The device's own channel count; the form's "channels" field when the device does not say.
    async channelTotal(deviceId) {
      const reply = await this.page.call('GetChannelTotal', { deviceID: deviceId }, { quiet: true });
      if (reply && typeof reply.result === 'number' && reply.result > 0) { return reply.result; }
      return Number(this.elements.channels.value) || 4;
    }

    addDevice(deviceId, address, channels) {
      this.lastDevice = deviceId;
      this.addresses.set(deviceId, address);
      // A device listed already keeps its row.
      if (this.elements.devices.querySelector('.device[data-device="' + deviceId + '"]')) { return; }
      const row = document.createElement('div');
      row.className = 'device';
      row.dataset.device = String(deviceId);
      // The address picks the page's device (the page listens for clicks on it).
      const name = document.createElement('button');
      name.className = 'device-name';
      name.textContent = address + ' (device ' + deviceId + ')';
      name.title = 'make it the page\'s device: search, playback, downloads, PTZ and events use it';
      row.append(name, ': ');
      for (let channel = 0; channel < channels; ++channel) {
        const button = document.createElement('button');
        button.textContent = 'CH' + (channel + 1);
        button.className = 'channel';
        button.dataset.channel = String(channel);
        button.onclick = () => this.openChannel(deviceId, channel);
        row.appendChild(button);
      }
      this.elements.devices.appendChild(row);
    }

    // Live video of the channel in the selected window, which stays selected: the panels act on the
    // window just opened until the user picks another one.
    openChannel(deviceId, channel) {
      return this.playIn(this.selected, deviceId, channel);
    }

    async playIn(node, deviceId, channel) {
      const others = [...this.channels].filter(([other, playing]) => other !== node && playing.deviceId === deviceId &&
                                                playing.channel === channel).map(([other]) => other);
      this.opening = { node, others };
      this.showState(node, 'connecting');
      this.lost.delete(node);
      const reply = await this.page.call('ConnectRealVideo', {
        deviceID: deviceId, nodeIndex: node, viewIndex: 0, channel: channel, stream: 1, protocol: 0,
      });
      this.opening = null;
      if (!reply || typeof reply.result !== 'number' || reply.result <= 0) {
        this.showState(node, reply && reply.result === -4 ? 2 : 0);
        return reply;
      }
      this.players.set(node, reply.result);
      this.channels.set(node, { deviceId, channel });
      // The display has closed the channel's first window; its closing event may come later.
      for (const other of others.filter((o) => this.channels.has(o))) {
        this.showMoved(other, channel, node);
        this.moved.add(other);
      }
      return reply;
    }

    async closeWindow(node) {
      const player = this.players.get(node);
      // A window whose video a device's drop ended has no player, but the user's close holds.
      if (player === undefined) { this.lost.delete(node); return null; }
      const reply = await this.page.call('ClosePlayer', { playerID: player });
      if (reply && reply.result === true) { this.closedByTheUser(node); }
      return reply;
    }

    // A live window's new state; a window that closes while its channel opens in another one
    // (the display plays a channel in one window only) says where the channel went.
    showLiveState({ nodeIndex: node, state, channel }) {
      const opening = this.opening;
      if (state === 0 && this.moved.delete(node)) { return; }
      // A playback took the window: the live video it ended is not news.
      if (state === 0 && this.cells[node] && ['playback', 'other'].includes(this.cells[node].cell.dataset.state)) { return; }
      if (state === 0 && opening && opening.others.includes(node) && this.channels.has(node)) {
        this.showMoved(node, channel, opening.node);
        return;
      }
      this.moved.delete(node);
      if (state === 1) {
        const known = this.channels.get(node);
        const deviceId = known ? known.deviceId : this.lastDevice;
        this.channels.set(node, { deviceId, channel });
        const address = this.addresses.get(deviceId);
        this.showState(node, 1, (address ? address + ' ' : '') + 'CH' + (channel + 1) + ' playing', channel);
        return;
      }
      if (state === 0) { this.forget(node); }
      this.showState(node, state);
    }

    // A record played back in a window, with its time; ended, the window is closed.
    showPlayback(node, record) {
      this.forget(node);
      this.playbackNode = node;
      this.showState(node, 'playback', 'playing back ' + record.StartTime + ' to ' + String(record.EndTime).slice(11));
    }
    endPlayback() {
      if (this.playbackNode === undefined) { return; }
      this.showState(this.playbackNode, 0);
      this.playbackNode = undefined;
    }

    // A window a panel gave something else to show (a picture, a radar map): its live video, if any,
    // ended with it.
    showOther(node, text) {
      this.forget(node);
      this.showState(node, 'other', text);
    }

    showMoved(node, channel, to) {
      this.forget(node);
      this.showState(node, 0, 'closed: CH' + (channel + 1) + ' moved to window ' + (to + 1));
    }

    forget(node) {
      this.players.delete(node);
      this.channels.delete(node);
    }

    // text: what the window shows when not its state's own text; channel: the live channel it plays.
    showState(node, state, text, channel) {
      const entry = this.cells[node];
      if (!entry) { return; }
      entry.cell.dataset.state = String(state);
      if (text) { entry.cell.dataset.text = text; } else { delete entry.cell.dataset.text; }
      if (channel !== undefined && Number(state) === 1) { entry.cell.dataset.channel = String(channel); } else { delete entry.cell.dataset.channel; }
      entry.label.textContent = 'Window ' + (node + 1) + ': ' + (text || STATE_TEXT[state] || 'state ' + state);
      if (node === this.selected) { this.nameSelected(); }
      if (this.onWindowState) { this.onWindowState(node, String(state)); }
    }
  }

  global.LiveView = LiveView;
})(typeof window !== 'undefined' ? window : globalThis);
