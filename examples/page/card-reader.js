// The card reader panel of the example page: it opens the HID card reader of a card type, starts and
// stops reading, and lists each card number the component announces. The reader answers
// "DetectCardIssuer" (code 1: no reader found yet, tried again every second; 2: open, reading may
// start; 3: found but not openable) and every new card as "ReadCardNumber". With the simulated
// reader of the install folder (Sdkshelf/hid.json), a card lies on it while Sdkshelf/card.txt holds
// its number in hex digits; empty the file to take it away.
(function (global) {
  'use strict';

  const DETECTED = { 1: 'no reader found (trying again)', 2: 'open: press Read', 3: 'the reader cannot be opened' };

  class CardReaderPanel {
    // element: the panel's container; page: {call}, the page's own call (shows and marks the reply).
    constructor(element, page) {
      this.element = element;
      this.page = page;
      this.build();
    }

    build() {
      const e = this.element;
      e.textContent = '';
      const legend = document.createElement('legend');
      legend.textContent = 'Card reader';
      const type = this.select('card-type', [['1', 'HID card reader (1)'], ['0', 'card type 0 (no operator)']]);
      const params = () => ({ cardType: Number(type.value), password: '', pasm: 0 });
      this.state = this.span('card-state');
      this.state.textContent = 'closed';
      this.numbers = document.createElement('ol');
      this.numbers.id = 'card-numbers';
      this.numbers.reversed = true;
      e.append(legend, type,
        this.button('Open', 'card-open', () => {
          this.state.textContent = 'opening...';
          delete this.state.dataset.code;
          return this.page.call('AsynchronousOpenCardIssuer', params());
        }),
        this.button('Read', 'card-read', () => this.page.call('AsynchronousReadCardNumber', {})),
        this.button('Stop', 'card-stop', () => this.page.call('StopReadCardNumber', {})),
        this.button('Clear', 'card-clear', () => this.page.call('ClearCardNumber', {})),
        this.button('Init', 'card-init', () => this.page.call('InitCardIssuer', params())),
        this.button('Close', 'card-close', async () => {
          const reply = await this.page.call('CloseCardIssuer', {});
          this.state.textContent = 'closed';
          delete this.state.dataset.code;
          return reply;
        }),
        ' ', this.state, this.numbers);
    }

    attach(client) {
      client.on('DetectCardIssuer', (params) => {
        this.state.textContent = DETECTED[params.code] || ('code ' + params.code);
        this.state.dataset.code = String(params.code);
      });
      client.on('ReadCardNumber', (params) => {
        const item = document.createElement('li');
        item.textContent = params.number + ' at ' + new Date().toLocaleTimeString();
        this.numbers.prepend(item);
      });
    }
  }

  Object.assign(CardReaderPanel.prototype, global.PageElements);
  global.CardReaderPanel = CardReaderPanel;
})(typeof window !== 'undefined' ? window : globalThis);
