// Shows the video windows on a page. They are windows of the simulated desktop, not part of the
// page: the service composes that desktop into a picture (GET /screen.jpg, setting "screenPicture")
// and takes mouse actions on it (POST /screen/input). A ScreenView shows, inside one page element,
// the part of the screen picture where the video window lies, and sends what the mouse does there.
(function (global) {
  'use strict';

  const BUTTONS = ['left', 'middle', 'right'];

  class ScreenView {
    // element: the page's video area. options.service: "http://127.0.0.1:23400"; options.pageOrigin:
    // where the browser's page window lies on the simulated screen ({x: 0, y: 80} for the default
    // simulated browser); options.picturesPerSecond (5).
    constructor(element, options) {
      this.element = element;
      this.service = options.service;
      this.pageOrigin = options.pageOrigin || { x: 0, y: 80 };
      this.intervalMs = 1000 / (options.picturesPerSecond || 5);
      this.timer = null;
      this.loading = false;
      this.moveInFlight = false;
      this.heldMove = null;
      element.dataset.screenFrames = '0';
      element.dataset.screenInputs = '0';
      element.style.backgroundRepeat = 'no-repeat';
      element.style.backgroundOrigin = 'border-box';  // the picture lines up with the element's outer edge
      element.addEventListener('contextmenu', (event) => event.preventDefault());
      element.addEventListener('mousedown', (event) => this.sendMouse('down', event));
      element.addEventListener('mouseup', (event) => this.sendMouse('up', event));
      element.addEventListener('dblclick', (event) => this.sendMouse('dblclick', event));
      element.addEventListener('mousemove', (event) => this.sendMove(event));
      element.addEventListener('wheel', (event) => {
        event.preventDefault();
        this.sendHeldMove();
        this.send(Object.assign({ type: 'wheel', delta: event.deltaY < 0 ? 120 : -120 }, this.screenPoint(event)));
      }, { passive: false });
    }

    // The element's rectangle in the coordinates of the browser's page window (the viewport), as
    // "ResizeVideoByDoc" takes it.
    pageRect() {
      const box = this.element.getBoundingClientRect();
      return { left: Math.round(box.left), top: Math.round(box.top), width: Math.round(box.width),
               height: Math.round(box.height) };
    }

    start() {
      if (!this.timer) { this.timer = setInterval(() => this.refresh(), this.intervalMs); this.refresh(); }
    }

    stop() { clearInterval(this.timer); this.timer = null; }

    // Loads the newest picture first, so the element never shows half a picture.
    refresh() {
      if (this.loading) { return; }
      this.loading = true;
      const url = this.service + '/screen.jpg?t=' + Date.now();
      const picture = new Image();
      picture.onload = () => {
        const rect = this.pageRect();
        this.element.style.backgroundImage = 'url("' + url + '")';
        this.element.style.backgroundPosition =
            -(rect.left + this.pageOrigin.x) + 'px ' + -(rect.top + this.pageOrigin.y) + 'px';
        this.element.dataset.screenFrames = String(Number(this.element.dataset.screenFrames) + 1);
        this.loading = false;
      };
      picture.onerror = () => { this.loading = false; };
      picture.src = url;
    }

    screenPoint(event) {
      return { x: Math.round(event.clientX + this.pageOrigin.x), y: Math.round(event.clientY + this.pageOrigin.y) };
    }

    sendMouse(type, event) {
      event.preventDefault();
      this.sendHeldMove();
      this.send(Object.assign({ type, button: BUTTONS[event.button] || 'left' }, this.screenPoint(event)));
    }

    // One move at a time: while one is on its way, only the newest of the moves that come is held,
    // and it goes when that one has arrived, or before the next press, release or wheel turn. So a
    // quick drag still moves between its press and its release, and ends where the mouse was.
    sendMove(event) {
      const move = Object.assign({ type: 'move' }, this.screenPoint(event));
      if (this.moveInFlight) { this.heldMove = move; return; }
      this.sendMoveNow(move);
    }

    sendMoveNow(move) {
      this.moveInFlight = true;
      this.send(move).finally(() => {
        this.moveInFlight = false;
        const held = this.heldMove;
        this.heldMove = null;
        if (held) { this.sendMoveNow(held); }
      });
    }

    sendHeldMove() {
      const held = this.heldMove;
      this.heldMove = null;
      if (held) { this.send(held); }
    }

    // A simple request (text body), so that no preflight is needed; its reply is not read. Each
    // action leaves after the one before has arrived, so a press never overtakes its release.
    send(action) {
      this.element.dataset.screenInputs = String(Number(this.element.dataset.screenInputs) + 1);
      this.sending = (this.sending || Promise.resolve()).then(() =>
        fetch(this.service + '/screen/input', { method: 'POST', mode: 'no-cors', body: JSON.stringify(action) })
          .catch(() => {}));
      return this.sending;
    }
  }

  global.ScreenView = ScreenView;
})(typeof window !== 'undefined' ? window : globalThis);
