// Page-side client of the local web service. Every payload, both ways, is the message's base64
// text XORed byte by byte with a 32-character key that the service shares (setting
// "webSocketScrambleKey"); the service's payloads end with a scrambled zero byte.
(function (global) {
  'use strict';

  const DEFAULT_KEY = 'Qv7mK2pX9sLd4RtW8nZc3HbY6jFe1GaU';
  const GREETING = 'pushport connect ok';
  const BASE64 = /^[A-Za-z0-9+/]*/;

  function utf8Encode(text) { return new TextEncoder().encode(text); }
  function utf8Decode(bytes) { return new TextDecoder('utf-8').decode(bytes); }

  function bytesToBase64(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function base64ToBytes(text) {
    // Decoding stops at the first character outside the alphabet, as the service does.
    let valid = BASE64.exec(text)[0];
    valid = valid.slice(0, valid.length - (valid.length % 4 === 1 ? 1 : 0));
    const binary = atob(valid + '==='.slice(0, (4 - (valid.length % 4)) % 4));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) { bytes[i] = binary.charCodeAt(i); }
    return bytes;
  }

  function scramble(text, key) {
    let out = '';
    for (let i = 0; i < text.length; ++i) {
      out += String.fromCharCode(text.charCodeAt(i) ^ key.charCodeAt(i % key.length));
    }
    return out;
  }

  // Message text -> payload text sent in a text frame (all characters stay below 0x80).
  function encodePayload(message, key) { return scramble(bytesToBase64(utf8Encode(message)), key); }
  // Payload text of a received frame -> message text.
  function decodePayload(payload, key) { return utf8Decode(base64ToBytes(scramble(payload, key))); }

  class PushportClient {
    constructor(url, options) {
      const settings = options || {};
      this.url = url;
      this.key = settings.key || DEFAULT_KEY;
      this.defaultTimeoutMs = settings.timeoutMs || 10000;
      this.nextId = 1;
      this.pending = new Map();
      this.listeners = new Map();
      this.socket = null;
    }

    // Resolves once the service's greeting arrived; rejects when the connection fails first.
    connect(timeoutMs) {
      return new Promise((resolve, reject) => {
        const socket = new WebSocket(this.url);
        this.socket = socket;
        let greeted = false;
        const timer = setTimeout(() => { if (!greeted) { reject(new Error('no greeting')); socket.close(); } },
                                 timeoutMs || this.defaultTimeoutMs);
        socket.onmessage = (event) => {
          const text = decodePayload(String(event.data), this.key);
          if (!greeted) {
            greeted = true;
            clearTimeout(timer);
            if (text === GREETING) { resolve(); } else { reject(new Error('unexpected greeting: ' + text)); }
            return;
          }
          this.handleText(text);
        };
        socket.onclose = () => {
          clearTimeout(timer);
          if (!greeted) { reject(new Error('connection closed')); }
          this.failPending(new Error('connection closed'));
          this.emit('close', {});
        };
        socket.onerror = () => {};
      });
    }

    // Calls a page method; resolves with the reply {id, result} and rejects on an error reply
    // ({ExceptionCode, id}), on a time-out (a call may get no reply at all) or when the connection ends.
    call(method, params, options) {
      const timeoutMs = (options && options.timeoutMs) || this.defaultTimeoutMs;
      if (!this.socket || this.socket.readyState !== 1) { return Promise.reject(new Error('not connected')); }
      const id = this.nextId++;
      const request = JSON.stringify({ method: method, params: params || {}, id: id });
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => { this.pending.delete(id); reject(new Error('timeout: ' + method)); }, timeoutMs);
        this.pending.set(id, { resolve: resolve, reject: reject, timer: timer, method: method });
        this.socket.send(encodePayload(request, this.key));
      });
    }

    // Listens to a page event by name ("*" for every event); returns a function that removes it.
    on(name, listener) {
      if (!this.listeners.has(name)) { this.listeners.set(name, new Set()); }
      this.listeners.get(name).add(listener);
      return () => this.listeners.get(name).delete(listener);
    }

    close() { if (this.socket) { this.socket.close(); } }

    handleText(text) {
      let message;
      try { message = JSON.parse(text); } catch (error) { this.emit('invalid', { text: text }); return; }
      if (message && typeof message.event === 'string') {
        this.emit(message.event, message.params);
        this.emit('*', message);
        return;
      }
      const entry = message ? this.pending.get(message.id) : undefined;
      if (!entry) { return; }
      this.pending.delete(message.id);
      clearTimeout(entry.timer);
      if ('ExceptionCode' in message) {
        const error = new Error('ExceptionCode ' + message.ExceptionCode + ' from ' + entry.method);
        error.reply = message;
        entry.reject(error);
        return;
      }
      entry.resolve(message);
    }

    failPending(error) {
      for (const entry of this.pending.values()) {
        clearTimeout(entry.timer);
        entry.reject(error);
      }
      this.pending.clear();
    }

    emit(name, params) {
      const set = this.listeners.get(name);
      if (!set) { return; }
      for (const listener of set) { listener(params, name); }
    }
  }

  PushportClient.encodePayload = encodePayload;
  PushportClient.decodePayload = decodePayload;
  PushportClient.DEFAULT_KEY = DEFAULT_KEY;
  global.PushportClient = PushportClient;
})(typeof window !== 'undefined' ? window : globalThis);
