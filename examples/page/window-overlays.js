// The window overlays row of the example page, below the video area. On the selected window, while
// it plays: the magnifier ("SetEnlargeMode" video or picture, its mouse options "SetEnlargeMouseOpt",
// the part of the picture it may show "SetOperationRegion", a still picture "SetPictureSource", and
// the marker of clicked points "BeginEnlargeShape" / "EndEnlargeShape", whose points come back as
// "EnlargePoint"); free-hand labelling with the mouse ("SetMouseDrawEnable", "SetMouseDrawPen").
// And the picture-in-picture layout ("ShowViews" with mode 3): every second window becomes an inset
// in the corner of the cell before it, which the mouse drags on the video area.
(function (global) {
  'use strict';

  const GRID = 'grid 0..8191';

  class WindowOverlays {
    // element: the row's container; page: {call, selectWindow(), selectedNode(), windowCount()}: the
    // page's own call (shows and marks the reply), the selection of the page's window in the display,
    // the page's selected window and its number of windows.
    constructor(element, page) {
      this.element = element;
      this.page = page;
      this.labelling = false;
      this.build();
    }

    build() {
      const e = this.element;
      e.textContent = '';
      const node = () => this.page.selectedNode();
      const mode = this.select('enlargeMode', [['video', 'video'], ['picture', 'picture']]);
      const select = this.checkbox('enlargeSelect', true);
      const scroll = this.checkbox('enlargeScroll', true);
      const drag = this.checkbox('enlargeDrag', true);
      const region = this.input('enlargeRegion', '0,0,8191,8191', 16);
      region.title = 'left,top,right,bottom on the ' + GRID;
      const source = this.input('enlargeSource', '', 24);
      source.placeholder = 'picture file for the "picture" mode';
      const shape = this.select('enlargeShape', [['cross', 'cross'], ['rect', 'rect'], ['spot', 'spot']]);
      const shapeParam = this.input('enlargeShapeParam', '{"color": [255, 0, 0, 255], "radius": 6}', 30);
      const mouseOptions = () => this.page.call('SetEnlargeMouseOpt',
        { nodeIndex: node(), select: select.checked, scroll: scroll.checked, drag: drag.checked });
      for (const box of [select, scroll, drag]) { box.onchange = mouseOptions; }
      const first = document.createElement('div');
      first.append('Magnifier ', mode,
        this.button('SetEnlargeMode', 'enlargeOn', () => this.page.call('SetEnlargeMode', { nodeIndex: node(), mode: mode.value })),
        ' ', this.label(select, 'band'), ' ', this.label(scroll, 'wheel'), ' ', this.label(drag, 'drag'),
        ' region ', region,
        this.button('SetOperationRegion', 'enlargeRegionSet', () => {
          const [left, top, right, bottom] = region.value.split(',').map(Number);
          return this.page.call('SetOperationRegion', { nodeIndex: node(), left, top, right, bottom });
        }),
        ' ', source,
        this.button('SetPictureSource', 'enlargeSourceSet', () => this.page.call('SetPictureSource', { nodeIndex: node(), source: source.value })),
        ' marker ', shape, ' ', shapeParam,
        this.button('BeginEnlargeShape', 'enlargeShapeOn', () =>
          this.page.call('BeginEnlargeShape', { nodeIndex: node(), shape: shape.value, param: shapeParam.value })),
        this.button('EndEnlargeShape', 'enlargeShapeOff', () => this.page.call('EndEnlargeShape', { nodeIndex: node() })),
        ' ', this.span('enlargePoint'));

      const colour = document.createElement('input');
      colour.type = 'color';
      colour.id = 'labelColour';
      colour.value = '#ffff00';
      const thickness = this.input('labelThickness', '2', 2);
      const toggle = this.button('Labelling: off', 'labelToggle', async () => {
        await this.page.selectWindow();
        const reply = await this.page.call('SetMouseDrawEnable', { enable: !this.labelling });
        if (reply && reply.result === true) { this.labelling = !this.labelling; }
        toggle.textContent = 'Labelling: ' + (this.labelling ? 'on' : 'off');
      });
      const pen = async () => {
        await this.page.selectWindow();
        const rgb = colour.value.match(/[0-9a-f]{2}/gi).map((part) => parseInt(part, 16));
        return this.page.call('SetMouseDrawPen',
          { red: rgb[0], green: rgb[1], blue: rgb[2], alpha: 255, thickness: Number(thickness.value) || 1 });
      };
      const pip = (on) => this.page.call('ShowViews', { viewNum: this.page.windowCount(), beginIndex: 0, mode: on ? 3 : 1 });
      const second = document.createElement('div');
      second.append(toggle, ' pen ', colour, ' thickness ', thickness, this.button('SetMouseDrawPen', 'labelPen', pen),
        ' \u00a0 Picture in picture: ',
        this.button('ShowViews insets', 'pipOn', () => pip(true)),
        this.button('ShowViews grid', 'pipOff', () => pip(false)),
        ' (drag an inset, the small window in a cell\'s bottom right corner, on the video area)');
      e.append(first, second);
    }

    // Shows the points the magnifier reports, on the grid of the whole picture.
    attach(client) {
      client.on('EnlargePoint', (params) => {
        const shown = document.getElementById('enlargePoint');
        shown.textContent = 'point ' + (params.point || []).map(Math.round).join(',');
        shown.dataset.point = JSON.stringify(params.point || []);
      });
      client.on('OptInvalidRegion', () => { document.getElementById('enlargePoint').textContent = 'outside the region'; });
    }
  }

  Object.assign(WindowOverlays.prototype, global.PageElements);
  global.WindowOverlays = WindowOverlays;
})(typeof window !== 'undefined' ? window : globalThis);
