// Small builders of form elements the page's panels make for their rows; a panel class takes them
// as methods (`Object.assign(Panel.prototype, PageElements)`).
(function (global) {
  'use strict';

  const PageElements = {
    span(id) {
      const span = document.createElement('span');
      span.id = id;
      span.className = 'event';
      return span;
    },

    label(input, text) {
      const label = document.createElement('label');
      label.append(input, ' ' + text);
      return label;
    },

    checkbox(id, checked) {
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.id = id;
      box.checked = checked;
      return box;
    },

    select(id, options) {
      const select = document.createElement('select');
      select.id = id;
      for (const [value, label] of options) {
        const option = document.createElement('option');
        option.value = value;
        option.textContent = label;
        select.appendChild(option);
      }
      return select;
    },

    input(id, value, size) {
      const input = document.createElement('input');
      input.id = id;
      input.value = value;
      input.size = size;
      return input;
    },

    button(label, id, onClick) {
      const button = document.createElement('button');
      button.textContent = label;
      button.id = id;
      button.onclick = onClick;
      return button;
    },
  };

  global.PageElements = PageElements;
})(typeof window !== 'undefined' ? window : globalThis);
