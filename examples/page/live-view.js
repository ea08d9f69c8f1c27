// Live video on the example page: the set-up sequence a page runs before its first device call, a
// list of logged-in devices with their channels, and a grid of the display's windows. A click on a
// channel starts its live video in the selected window; "Close" ends it; "Log out" ends what the page
// opened on a device and then its login.
//
// One model says what each of the display's windows shows (`this.windows`, one entry per node of
// all the display's windows, shown or not): live video of a device's channel, a playback, a local
// file, something another panel put there (a picture wall, a radar map), or nothing and why. It is
// kept from the system's own events ("RealTimeVideoStateChanged" 0 closed, 1 playing, 2 the device
// stream failed; "StateChanged" of a file; "CloseWindow"; "DeviceConnectionChanged") and from the
// answers of the calls that put something in a window; the grid and every "On the selected window"
// line (elements of class "on-window") are drawn from it, for whatever number of windows is shown.
// A window's device is the one it was opened with: by this page, or by the latest login for the
// calls that open windows by themselves (the calibration views); a login that gives a device
// another ID moves its windows to the new one. A channel opened in a second window leaves the first
// one: that window says where the channel went. A device that drops closes its windows; when it is
// back, the windows that lost their video to the drop play it again, and a window the user closed
// meanwhile stays closed.
(function (global) {
  'use strict';

  // The most windows the display has: the layout chooser offers 1, 4, 9 and 16 of them.
  const MAX_WINDOWS = 16;
  // A cell's data-state for each kind of content (live windows as the system numbers their states).
  const STATES = { closed: '0', live: '1', failed: '2', connecting: 'connecting', playback: 'playback', file: 'file', other: 'other' };
  const CLOSED = Object.freeze({ kind: 'closed' });

  class LiveView {
    // elements: {devices, windows, windowCount, layout, ip, svrPort, userName, password, channels};
    // page: {call, createPluginWindow, login, setStorage, deviceAdded, latestLogin, logout}: the page's
    // own call (shows and marks the reply), its window set-up, its login of the form's device, its
    // storage folders, what it does when a device row is added, the device of the component's latest
    // login and its log-out of a device.
    constructor(elements, page) {
      this.elements = elements;
      this.page = page;
      this.selected = 0;
      this.windows = Array.from({ length: MAX_WINDOWS }, () => CLOSED);
      this.videos = [];  // node -> what its video was last (videoOf), for telling that it changed
      this.expected = new Map();  // node -> device of the video another panel opens there
      this.moved = new Set();  // windows shown as left by their channel before their closing event came
      this.lost = new Map();  // node index -> the {deviceId, channel} a device's drop took from it
      this.cells = [];
      this.addresses = new Map();  // device id -> its address, as the grid names it
      this.windowReady = false;
      this.displayWindows = 0;
    }

    // Listens to the events of a newly connected client.
    attach(client) {
      client.on('RealTimeVideoStateChanged', (params) => this.showLiveState(params));
      // A file's player (streamtype -1, with its node).
      client.on('StateChanged', (params) => { if (params.streamtype === -1 && params.nodeIndex >= 0) { this.showFileState(params); } });
      client.on('ReturnLocalState', (params) => this.showFileTime(params));
      // A click on the video selects its window too: follow the display's selection. A relayout
      // selects the display's first window by itself: the grid keeps its own (showLayout).
      client.on('SelectedView', (params) => { if (!this.layingOut) { this.picked(params.nodeIndex); } });
      client.on('CloseWindow', (params) => {
        // The close button's event carries the player id it closed.
        this.windows.forEach((entry, node) => {
          if (entry.player === params.nodeIndex) { this.closedByTheUser(node); }
        });
      });
      client.on('DeviceConnectionChanged', (params) => this.onConnectionChanged(params.deviceID, params.connected));
    }

    // --- the model ---

    // What window `node` shows; `entry` replaces it and the grid and the tabs say so.
    show(node, entry) {
      const before = this.windows[node];
      if (!before) { return; }
      this.windows[node] = Object.freeze(entry);
      this.draw(node);
      // A video that ended or gave way to another (a window on its way to one keeps the last).
      const was = this.videos[node];
      if (entry.kind !== 'connecting') { this.videos[node] = videoOf(entry); }
      if (was && entry.kind !== 'connecting' && was !== this.videos[node] && this.onVideoChange) { this.onVideoChange(node); }
      if (this.onWindowState) { this.onWindowState(node, STATES[entry.kind]); }
    }

    entry(node) { return this.windows[node] || CLOSED; }

    // The windows that show live video of `deviceId` (or were opening it).
    windowsOf(deviceId) {
      return this.windows.map((entry, node) => ({ entry, node })).filter(({ entry }) => entry.deviceId === deviceId);
    }

    // The grid's words for a window's content: "192.168.1.111 CH1 playing".
    describe(entry) {
      const source = entry.deviceId ? this.sourceName(entry.deviceId, entry.channel) : '';
      switch (entry.kind) {
        case 'live': return source + ' playing';
        case 'connecting': return 'connecting' + (source ? ' to ' + source : '');
        case 'failed': return 'device stream failed' + (source ? ': ' + source : '');
        case 'closed': return entry.text || 'closed';
        default: return entry.text;
      }
    }

    sourceName(deviceId, channel) {
      const address = this.addresses.get(deviceId);
      return (address || 'device ' + deviceId) + (channel === undefined ? '' : ' CH' + (channel + 1));
    }

    draw(node) {
      const cell = this.cells[node];
      if (!cell) { return; }
      const entry = this.entry(node);
      cell.cell.dataset.state = STATES[entry.kind];
      if (entry.kind === 'live') { cell.cell.dataset.channel = String(entry.channel); } else { delete cell.cell.dataset.channel; }
      if (entry.deviceId) { cell.cell.dataset.device = String(entry.deviceId); } else { delete cell.cell.dataset.device; }
      cell.label.textContent = 'Window ' + (node + 1) + ': ' + this.describe(entry);
      if (node === this.selected) { this.nameSelected(); }
    }

    // --- the display and its windows ---

    // The windows of a dropped device wait for it; once it is back they play again. Its playbacks
    // ended with the drop.
    onConnectionChanged(deviceId, connected) {
      if (!connected) {
        for (const { entry, node } of this.windowsOf(deviceId)) {
          if (entry.kind === 'live') { this.lost.set(node, { deviceId, channel: entry.channel }); }
          if (entry.kind === 'playback') { this.show(node, { kind: 'closed', text: 'closed: its playback ended when ' + this.sourceName(deviceId) + ' dropped' }); }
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
      this.lost.delete(node);
      this.show(node, CLOSED);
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
      this.layingOut = true;
      try {
        const reply = await this.page.call('SwicthMultiWndNum', { num: count });
        if (!reply || reply.result !== true) { return false; }
        this.elements.windowCount.value = String(count);
        if (this.elements.layout) { this.elements.layout.value = String(count); }
        this.buildGrid(count);
        // The display is told the window the grid kept selected (none while the grid hides it).
        if (this.hiddenSelection === undefined) { await this.page.call('SelectVideoWindow', { nodeIndex: this.selected }, { quiet: true }); }
      } finally {
        this.layingOut = false;
      }
      if (this.onLayout) { this.onLayout(count); }
      return true;
    }

    // The device of the form, through the page's one login (which keeps a logged-in device).
    async login(options) {
      const e = this.elements;
      const reply = await this.page.login(options);
      if (reply && typeof reply.result === 'number' && reply.result > 0) { await this.deviceLoggedIn(reply.result, e.ip.value); }
      return reply;
    }

    // A device the page logged in: its row with its channels, however the login was asked.
    async deviceLoggedIn(deviceId, address) {
      this.addDevice(deviceId, address, await this.channelTotal(deviceId));
      if (this.page.deviceAdded) { this.page.deviceAdded(deviceId); }
    }

    // The device logged in again under `newId`: that login ended what the page held on it (its live
    // video and playbacks; their closing events say so for the live windows), and its windows, its
    // row and the windows its drop took belong to the new ID.
    deviceRenamed(oldId, newId) {
      for (const { entry, node } of this.windowsOf(oldId)) {
        const text = entry.kind === 'playback' ? 'closed: its playback ended with the new login of ' + this.sourceName(oldId) : undefined;
        this.windows[node] = Object.freeze(text ? { kind: 'closed', text } : { ...entry, deviceId: newId });
        this.videos[node] = videoOf(this.windows[node]);
        this.draw(node);
      }
      for (const [node, stream] of this.lost) { if (stream.deviceId === oldId) { this.lost.set(node, { ...stream, deviceId: newId }); } }
      if (oldId === newId) { return; }
      const address = this.addresses.get(oldId);
      this.addresses.delete(oldId);
      const row = this.rowOf(oldId);
      if (row) { row.remove(); }
      const channels = row ? row.querySelectorAll('.channel').length : 0;
      if (address) { this.addDevice(newId, address, channels || Number(this.elements.channels.value) || 4); }
    }

    // A device whose login ended: its row goes, and its windows say so (with `closed`, those the
    // page closed for the log-out just before).
    deviceLoggedOut(deviceId, closed = []) {
      const name = this.sourceName(deviceId);
      const nodes = new Set(this.windowsOf(deviceId).map(({ node }) => node));
      for (const node of closed) { if (this.entry(node).kind === 'closed') { nodes.add(node); } }
      for (const node of nodes) { this.show(node, { kind: 'closed', text: 'closed: ' + name + ' logged out' }); }
      for (const [node, stream] of [...this.lost]) { if (stream.deviceId === deviceId) { this.lost.delete(node); } }
      this.addresses.delete(deviceId);
      const row = this.rowOf(deviceId);
      if (row) { row.remove(); }
    }

    rowOf(deviceId) { return this.elements.devices.querySelector('.device[data-device="' + deviceId + '"]'); }
    deviceIds() { return [...this.elements.devices.querySelectorAll('.device')].map((row) => Number(row.dataset.device)); }

    // The grid of `count` windows, drawn from the model: the windows past the count keep what they
    // show, and show it again when the grid grows.
    buildGrid(count) {
      const grid = this.elements.windows;
      grid.textContent = '';
      // Laid out as the display lays out its windows: two, three or four a row.
      grid.style.setProperty('--side', String(Math.max(1, Math.ceil(Math.sqrt(count)))));
      this.cells = [];
      for (let node = 0; node < count; ++node) {
        const cell = document.createElement('div');
        cell.className = 'window-cell';
        cell.dataset.node = String(node);
        const label = document.createElement('span');
        const close = document.createElement('button');
        close.textContent = 'Close';
        close.className = 'close-window';
        close.onclick = (event) => { event.stopPropagation(); this.closeWindow(node); };
        cell.append(label, close);
        cell.onclick = () => this.choose(node);
        grid.appendChild(cell);
        this.cells.push({ cell, label });
        this.draw(node);
      }
      // The selected window stays selected where the grid still shows it; one the grid hid is
      // selected again when it comes back, unless the user picked another one meanwhile.
      const wanted = this.hiddenSelection !== undefined ? this.hiddenSelection : this.selected;
      this.hiddenSelection = wanted < count ? undefined : wanted;
      this.select(wanted < count ? wanted : 0);
    }

    select(node) {
      const changed = node !== this.selected;
      this.selected = node;
      this.cells.forEach(({ cell }, index) => cell.classList.toggle('selected', index === node));
      this.nameSelected();
      if (changed) { this.followSelection(); }
    }

    // The user picked another window (on the grid or on the video).
    picked(node) {
      const changed = node !== this.selected;
      this.hiddenSelection = undefined;
      this.select(node);
      if (changed && this.onSelect) { this.onSelect(node); }
    }

    // What the selected window shows, in the words of the grid: "Window 3: 192.168.1.111 CH1 playing".
    selectedName() {
      return 'Window ' + (this.selected + 1) + ': ' + this.describe(this.entry(this.selected));
    }

    nameSelected() {
      for (const element of document.querySelectorAll('.on-window')) {
        element.textContent = 'On the selected window, ' + this.selectedName();
        element.dataset.node = String(this.selected);
      }
      // A live channel that starts in the selected window is the one its fields name from then on.
      const entry = this.entry(this.selected);
      const channel = entry.kind === 'live' ? entry.channel : undefined;
      if (channel !== this.followedChannel) { this.followSelection({ channelOnly: true }); }
    }

    // The panels' window fields (data-follows="window") name the selected window, as the grid counts
    // (from 1), and their channel fields (data-follows="channel") the channel it plays live (CH1 first);
    // a window without live video leaves the channel fields as they are. A field typed into stays as
    // typed until the selection changes.
    followSelection({ channelOnly = false } = {}) {
      const entry = this.entry(this.selected);
      this.followedChannel = entry.kind === 'live' ? entry.channel : undefined;
      if (!channelOnly) {
        for (const field of document.querySelectorAll('[data-follows="window"]')) { field.value = String(this.selected + 1); }
      }
      if (this.followedChannel === undefined) { return; }
      for (const field of document.querySelectorAll('[data-follows="channel"]')) { field.value = String(this.followedChannel + 1); }
    }

    // Selects the window in the display as well, so that window calls (PTZ, snapshots) act on it;
    // a window the display does not show (one window shown) stays unselected.
    async choose(node) {
      const previous = this.selected;
      this.picked(node);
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
      this.addresses.set(deviceId, address);
      // A device listed already keeps its row.
      if (this.rowOf(deviceId)) { return; }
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
      const logout = document.createElement('button');
      logout.textContent = 'Log out';
      logout.className = 'logout';
      logout.onclick = () => this.page.logout(deviceId);
      row.append(' ', logout);
      this.elements.devices.appendChild(row);
    }

    // Live video of the channel in the selected window, which stays selected: the panels act on the
    // window just opened until the user picks another one. The device is the row's as it is now (a
    // new login may have given it another ID).
    openChannel(deviceId, channel) {
      return this.playIn(this.selected, deviceId, channel);
    }

    async playIn(node, deviceId, channel) {
      const others = this.windows.map((entry, other) => ({ entry, other }))
        .filter(({ entry, other }) => other !== node && entry.kind === 'live' && entry.deviceId === deviceId && entry.channel === channel)
        .map(({ other }) => other);
      this.opening = { node, deviceId, others };
      this.lost.delete(node);
      this.show(node, { kind: 'connecting', deviceId, channel });
      const reply = await this.page.call('ConnectRealVideo', {
        deviceID: deviceId, nodeIndex: node, viewIndex: 0, channel: channel, stream: 1, protocol: 0,
      });
      this.opening = null;
      if (!reply || typeof reply.result !== 'number' || reply.result <= 0) {
        this.show(node, reply && reply.result === -4 ? { kind: 'failed', deviceId, channel } : CLOSED);
        return reply;
      }
      // Its first picture may have come already.
      const now = this.entry(node);
      this.show(node, { kind: now.kind === 'live' ? 'live' : 'connecting', deviceId, channel, player: reply.result });
      // The display has closed the channel's first window; its closing event may come later.
      for (const other of others.filter((o) => this.entry(o).kind === 'live')) {
        this.showMoved(other, channel, node);
        this.moved.add(other);
      }
      return reply;
    }

    // Resolves once window `node` plays live video (true), or after `timeoutMs` (false).
    async waitUntilPlaying(node, timeoutMs) {
      for (const end = Date.now() + timeoutMs; Date.now() < end; await new Promise((resolve) => setTimeout(resolve, 100))) {
        if (this.entry(node).kind === 'live') { return true; }
        if (this.entry(node).kind === 'closed' || this.entry(node).kind === 'failed') { return false; }
      }
      return false;
    }

    // Another panel opens video of the latest login in `nodes` (the calibration views).
    expectVideo(nodes, deviceId) {
      for (const node of nodes) { this.expected.set(node, deviceId); }
    }

    async closeWindow(node) {
      const entry = this.entry(node);
      // A playback or a file is stopped in the selected window: the window closed is selected first.
      if (entry.kind === 'playback' || entry.kind === 'file') {
        await this.choose(node);
        const reply = await this.page.call(entry.kind === 'file' ? 'StopLocalFile' : 'StopPlayBack', {});
        if (reply && reply.result === true) { this.closedByTheUser(node); }
        return reply;
      }
      const player = entry.player;
      // A window whose video a device's drop ended has no player, but the user's close holds.
      if (player === undefined) { this.lost.delete(node); return null; }
      const reply = await this.page.call('ClosePlayer', { playerID: player });
      if (reply && reply.result === true) { this.closedByTheUser(node); }
      return reply;
    }

    // A live window's new state; a window that closes while its channel opens in another one
    // (the display plays a channel in one window only) says where the channel went.
    showLiveState({ nodeIndex: node, state, channel }) {
      const entry = this.entry(node);
      const opening = this.opening;
      if (state === 0 && this.moved.delete(node)) { return; }
      // Something else took the window (a playback, a file, a picture): the live video it ended is
      // not news; under a radar map it is what the window shows when the map leaves.
      if (state === 0 && ['playback', 'file', 'other'].includes(entry.kind)) {
        if (entry.under) { this.windows[node] = Object.freeze({ ...entry, under: CLOSED }); }
        return;
      }
      // The window's earlier video ends as the page opens another one there.
      if (state === 0 && opening && opening.node === node) { return; }
      if (state === 0 && opening && opening.others.includes(node) && entry.kind === 'live') {
        this.showMoved(node, channel, opening.node);
        return;
      }
      this.moved.delete(node);
      if (state === 0) { this.show(node, CLOSED); return; }
      const deviceId = this.deviceOpening(node, entry);
      const kind = state === 1 ? 'live' : 'failed';
      const under = entry.kind === 'other' && entry.under;
      if (under) { this.windows[node] = Object.freeze({ ...entry, under: { kind, deviceId, channel } }); return; }
      this.show(node, { kind, deviceId, channel, player: entry.channel === channel ? entry.player : undefined });
    }

    // The device of the video that starts in window `node`: the page's own opening, another
    // panel's, the window's own device, or the latest login (the calls that open windows by
    // themselves use it).
    deviceOpening(node, entry) {
      if (this.opening && this.opening.node === node) { return this.opening.deviceId; }
      if (this.expected.has(node)) {
        const deviceId = this.expected.get(node);
        this.expected.delete(node);
        return deviceId;
      }
      if (entry.deviceId) { return entry.deviceId; }
      return this.page.latestLogin ? this.page.latestLogin() : 0;
    }

    // A record of `deviceId` played back in a window, with its time; ended, the window is closed.
    showPlayback(node, record, deviceId) {
      this.playbackNode = node;
      this.show(node, { kind: 'playback', deviceId, text: 'playing back ' + record.StartTime + ' to ' + String(record.EndTime).slice(11) });
    }

    // The playback the page stopped, or that ended by itself (`why`): in the selected window when it
    // plays one back, else in the window that played one last.
    endPlayback(why) {
      const node = this.entry(this.selected).kind === 'playback' ? this.selected : this.playbackNode;
      if (node === undefined || this.entry(node).kind !== 'playback') { return; }
      this.show(node, why ? { kind: 'closed', text: 'closed: ' + why } : CLOSED);
      if (node === this.playbackNode) { this.playbackNode = undefined; }
    }

    // A recording on this computer played in window `node` ("PlayLocalFile").
    showFile(node, path) {
      this.show(node, { kind: 'file', path, text: 'playing the file ' + fileName(path) });
    }

    showFileState({ nodeIndex: node, state }) {
      const entry = this.entry(node);
      if (state === 1 && entry.kind !== 'file') { this.show(node, { kind: 'file', path: '', text: 'playing a file' }); }
      if (state === 0 && entry.kind === 'file') { this.show(node, { kind: 'closed', text: 'closed: the file ' + fileName(entry.path) + ' stopped' }); }
    }

    showFileTime({ nodeIndex: node, playTime, totalTime }) {
      const entry = this.entry(node);
      if (entry.kind !== 'file') { return; }
      const text = 'playing the file ' + fileName(entry.path) + ': ' + playTime + ' of ' + totalTime + ' s';
      if (text !== entry.text) { this.windows[node] = Object.freeze({ ...entry, text }); this.draw(node); }
    }

    // A window a panel gave something else to show (a picture wall, a radar map): its live video,
    // if any, ended with it, or lies `under` it and shows again when it leaves.
    showOther(node, text, options = {}) {
      const entry = this.entry(node);
      const under = options.keepsVideo ? (entry.kind === 'other' ? entry.under : entry) : undefined;
      this.show(node, { kind: 'other', text, under, owner: options.owner });
    }

    // The panel's content left window `node` (of `owner`, when the panel names itself): the window
    // shows again what lay under it, or nothing.
    endOther(node, owner, why) {
      const entry = this.entry(node);
      if (entry.kind !== 'other' || (owner && entry.owner !== owner)) { return; }
      this.show(node, entry.under && entry.under.kind !== 'closed' ? entry.under : { kind: 'closed', text: why ? 'closed: ' + why : undefined });
    }

    showMoved(node, channel, to) {
      this.show(node, { kind: 'closed', text: 'closed: CH' + (channel + 1) + ' moved to window ' + (to + 1) });
    }
  }

  // What a window's video is, for telling whether it changed: null when it shows none.
  function videoOf(entry) {
    if (entry.kind === 'live' || entry.kind === 'failed') { return 'live ' + entry.deviceId + ' ' + entry.channel; }
    if (entry.kind === 'connecting' || entry.kind === 'closed') { return null; }
    return entry.kind + ' ' + (entry.path || entry.text);
  }

  function fileName(path) { return String(path || '').split(/[\\/]/).pop() || 'file'; }

  global.LiveView = LiveView;
})(typeof window !== 'undefined' ? window : globalThis);
