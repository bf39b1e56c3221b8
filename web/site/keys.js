// Keys to the keyboard controller: set-1 make and break codes (from the
// intro module's own table) reach port 60h one byte a frame. The intro reads
// the port once a frame with the keyboard interrupt masked, and a real
// controller keeps a byte until it is read, so a press shorter than a frame
// still arrives. Like a controller's buffer, the queue holds only as many
// bytes as the intro's keyboard controller keeps: beyond that, keys are
// dropped rather than played out late.

export function createKeys(intro) {
  const codes = new Map(); // KeyboardEvent.code to its make code (0: none)
  const breakBit = intro._web_break_bit();
  const pendingLimit = intro._web_keyboard_buffer_codes();
  const pending = [];
  let deliveredAt = -1; // the retrace at which the last byte arrived

  // The module's own table, asked directly (not through ccall, which waits
  // while the intro is suspended).
  function makeCode(domCode) {
    if (!codes.has(domCode)) {
      let code = 0;
      if (/^[A-Za-z0-9]+$/.test(domCode) && domCode.length < intro._web_key_name_bytes()) {
        const name = intro._web_key_name();
        for (let i = 0; i < domCode.length; ++i) intro.HEAPU8[name + i] = domCode.charCodeAt(i);
        intro.HEAPU8[name + domCode.length] = 0;
        code = intro._web_scan_code();
      }
      codes.set(domCode, code);
    }
    return codes.get(domCode);
  }

  return {
    // Queues the key's byte; false for a key the PC keyboard has not.
    press(domCode, released) {
      const code = makeCode(domCode);
      if (!code) return false;
      if (pending.length < pendingLimit) pending.push(released ? code | breakBit : code);
      return true;
    },
    // At retrace `frame`: hands the next byte to the port, one a frame.
    deliver(frame) {
      if (pending.length === 0 || deliveredAt === frame) return;
      intro._web_key(pending.shift());
      deliveredAt = frame;
    },
    clear() {
      pending.length = 0;
      deliveredAt = -1;
    },
    pending: () => pending.length,
  };
}
