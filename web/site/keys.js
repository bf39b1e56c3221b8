// Keys to the keyboard controller: set-1 make and break codes (from the
// intro module's own table) queued in the intro module's keyboard, the
// window's own queue compiled in (pc/keyboard_queue.h). Each byte, press or
// release, stays in port 60h until the intro has read it, and the intro
// reads the port once a frame with the keyboard interrupt masked, so a
// press shorter than a frame still arrives. Like a keyboard's buffer, the
// queue holds only KEYBOARD_BUFFER_CODES bytes: beyond that, keys are
// dropped rather than played out late.

export function createKeys(intro) {
  const codes = new Map(); // KeyboardEvent.code to its make code (0: none)
  const breakBit = intro._web_break_bit();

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
      intro._web_key_press(released ? code | breakBit : code);
      return true;
    },
    // At a retrace: the next byte into the port once the last one was read.
    deliver() {
      intro._web_keys_deliver();
    },
    clear() {
      intro._web_keys_clear();
    },
    pending: () => intro._web_keys_waiting(),
  };
}
