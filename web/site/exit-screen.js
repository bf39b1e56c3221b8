// The 80x25 text screen the intro leaves behind, with the cursor blinking
// where DOS left it: scan lines 13 and 14 of its cell, every 8 frames of
// the 70 Hz text mode, in the colour of the cell's attribute.

// The screen's words, for screen readers and for reading on a phone: of
// each row the runs of printable ASCII (the drawing characters left out,
// a gap of two or more spaces between columns kept as ' · ': the headings
// -=≡LOADER PICTURE≡=-  -=≡SOUND CODE≡=- stand two apart), rows without a
// letter or digit dropped.
export function screenText(intro) {
  const cells = intro._web_text_screen();
  if (!cells) return '';
  const rows = [];
  for (let row = 0; row < 25; ++row) {
    let text = '';
    for (let column = 0; column < 80; ++column) {
      const code = intro.HEAPU8[cells + (row * 80 + column) * 2];
      text += code >= 0x20 && code < 0x7f ? String.fromCharCode(code) : ' ';
    }
    const parts = text.split(/ {2,}/).map((part) => part.trim()).filter((part) => /[A-Za-z0-9]/.test(part));
    if (parts.length > 0) rows.push(parts.join(' · '));
  }
  return rows.join('\n');
}

export function showExitScreen(intro, picture, frameRateHz) {
  const pointer = intro._web_exit_screen_rgba();
  if (!pointer) throw new Error('the exit screen cannot be drawn');
  const width = intro._web_exit_screen_width();
  const height = intro._web_exit_screen_height();
  picture.show(intro.HEAPU8, pointer, width, height);
  const saved = picture.context.getImageData(0, 0, width, height);
  const cursor = intro._web_cursor();
  const row = (cursor >> 8) & 0xff;
  const column = cursor & 0xff;
  const rgb = intro._web_text_colour((cursor >> 16) & 0x0f);
  const colour = `#${rgb.toString(16).padStart(6, '0')}`;
  let visible = false;
  const timer = setInterval(() => {
    visible = !visible;
    picture.context.putImageData(saved, 0, 0);
    if (visible) {
      picture.context.fillStyle = colour;
      picture.context.fillRect(column * 8, row * 16 + 13, 8, 2);
    }
  }, (8 * 1000) / frameRateHz);
  return () => clearInterval(timer);
}
