// The picture: the visible canvas holds the frame at its own size (320x200,
// or 640x400 for the text screen) and the browser scales it with
// `image-rendering: pixelated` (nearest neighbour) to the largest 4:3 area
// that fits the window, in whole device pixels, centred, black around it.
// No pixel is blended, the canvas never grows with the screen, and the
// compositor's step is the cheap one. The canvas is desynchronized: where
// the browser composites in software, that spares a copy of every frame.
//
// The frames are opaque, so the canvas's alpha channel changes nothing on
// the screen, only the cost: where they composite in software, Chromium
// shows a canvas with one for 7% less of the page's CPU than an opaque
// canvas, Firefox for 7% more. Each gets its cheaper kind.

import { GECKO } from './engine.js';

// `onLayout({left, top, width, height, areaWidth, areaHeight})` hears of
// every new layout, the picture's box and the window in CSS pixels.
export function createPicture(canvas, onLayout = () => {}) {
  const context = canvas.getContext('2d', { alpha: !GECKO, desynchronized: true });
  // An ImageData over the module's memory, kept while that stays the same.
  let image = null;
  let ratioQuery = null;

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const areaWidth = Math.round(window.innerWidth * ratio);
    const areaHeight = Math.round(window.innerHeight * ratio);
    let width;
    let height;
    if (areaWidth * 3 <= areaHeight * 4) {
      width = areaWidth;
      height = Math.round((areaWidth * 3) / 4);
    } else {
      height = areaHeight;
      width = Math.round((areaHeight * 4) / 3);
    }
    const left = Math.floor((areaWidth - width) / 2);
    const top = Math.floor((areaHeight - height) / 2);
    // The style's cap on the width holds only until this first layout.
    canvas.style.maxWidth = 'none';
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
    canvas.style.left = `${left / ratio}px`;
    canvas.style.top = `${top / ratio}px`;
    watchRatio(ratio);
    onLayout({ left: left / ratio, top: top / ratio, width: width / ratio, height: height / ratio,
      areaWidth: window.innerWidth, areaHeight: window.innerHeight });
  }

  // A window moved to a screen of another pixel ratio gets no resize event;
  // a media query for the current ratio says when it stops matching. Not
  // every browser tells (an emulated ratio changes without the event), so
  // the running page also looks once a display frame (follow()).
  function watchRatio(ratio) {
    if (ratioQuery && ratioQuery.ratio === ratio) return;
    if (ratioQuery) ratioQuery.list.removeEventListener('change', ratioQuery.onChange);
    const list = window.matchMedia(`(resolution: ${ratio}dppx)`);
    const onChange = () => layout();
    list.addEventListener('change', onChange);
    ratioQuery = { ratio, list, onChange };
  }

  // Shows `width` x `height` RGBA pixels at `pointer` in `heap` (a Uint8Array
  // over a module's memory), without copying them on the way.
  function show(heap, pointer, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== pointer ||
        image.width !== width || image.height !== height) {
      image = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, width * height * 4), width, height);
    }
    context.putImageData(image, 0, 0);
  }

  // The RGBA bytes on the canvas.
  function pixels() {
    return context.getImageData(0, 0, canvas.width, canvas.height).data;
  }

  function follow() {
    if (ratioQuery && ratioQuery.ratio !== (window.devicePixelRatio || 1)) layout();
  }

  function start() {
    layout();
    window.addEventListener('resize', layout);
  }

  return { start, follow, show, pixels, context };
}
