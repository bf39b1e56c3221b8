#include "dos/probe/probe.h"

#include "dos/real_mode.h"

// Segment of the program segment prefix, kept by the start-up code, and the
// stack area that the start-up code fills with zeros (from the linker script).
extern "C" uint16_t dos_psp_segment;
extern "C" uint8_t __stack_bottom[];
extern "C" uint8_t __stack_top[];

namespace mirax {

namespace {

// VGA DAC read index (the data port is the one writes use).
constexpr uint16_t DAC_READ_INDEX_PORT = 0x3C7;

constexpr uint16_t VIDEO_SEGMENT_A000 = 0xA000;
constexpr uint16_t TEXT_SEGMENT_B800 = 0xB800;
constexpr uint16_t BIOS_DATA_SEGMENT = 0x0040;
constexpr uint16_t BIOS_CURSOR_PAGE0 = 0x0050;
constexpr uint16_t PSP_COMMAND_TAIL = 0x0080;

// INT 21h AH=3Ch create (CX = 0, plain file), AX = handle; -1 on failure.
int create_file(const char* name) {
    uint16_t ax = 0x3C00;
    uint32_t name_offset = uint16_t(uintptr_t(name));
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax) : "c"(0), "d"(name_offset) : "ebx", "cc", "memory");
    return failed ? -1 : ax;
}

// INT 21h AH=40h: writes CX bytes from segment:offset (DS lent to it).
void write_file(int handle, uint16_t segment, uint16_t offset, uint16_t count) {
    uint16_t ax = 0x4000;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w4, %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        : "+a"(ax)
        : "b"(uint16_t(handle)), "c"(count), "d"(uint32_t(offset)), "r"(segment)
        : "cc", "memory");
}

void close_file(int handle) {
    uint16_t ax = 0x3E00;
    asm volatile("int $0x21" : "+a"(ax) : "b"(uint16_t(handle)) : "cc", "memory");
}

uint16_t data_segment() {
    uint16_t ds;
    asm volatile("movw %%ds, %w0" : "=r"(ds));
    return ds;
}

void write_own(int handle, const void* data, uint16_t count) {
    write_file(handle, data_segment(), uint16_t(uintptr_t(data)), count);
}

// The first `count` decimal numbers on the command line into `numbers`;
// those not given stay 0.
void command_line_numbers(uint32_t* numbers, uint8_t count) {
    uint8_t length = far_read(dos_psp_segment, PSP_COMMAND_TAIL);
    uint8_t found = 0;
    bool digits = false;
    for (uint16_t i = 0; i < length && found < count; ++i) {
        uint8_t c = far_read(dos_psp_segment, uint16_t(PSP_COMMAND_TAIL + 1 + i));
        if (c >= '0' && c <= '9') {
            numbers[found] = numbers[found] * 10 + (c - '0');
            digits = true;
        } else if (digits) {
            digits = false;
            ++found;
        }
    }
}

// Appends the decimal digits of `value` at `out`; returns the new end.
char* put_decimal(char* out, uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

// Bytes of the stack that were ever written with something other than zero:
// the deepest point the stack reached, counted from its top.
uint16_t stack_used_bytes() {
    const uint8_t* p = __stack_bottom;
    while (p < __stack_top && *p == 0) ++p;
    return uint16_t(__stack_top - p);
}

char* put_text(char* out, const char* text) {
    while (*text) *out++ = *text++;
    return out;
}

// SCREEN.BIN: the 4000 bytes of the text screen, then the cursor column and
// row of page 0 from the BIOS data area.
void write_screen() {
    uint8_t cursor[2] = {far_read(BIOS_DATA_SEGMENT, BIOS_CURSOR_PAGE0),
                         far_read(BIOS_DATA_SEGMENT, BIOS_CURSOR_PAGE0 + 1)};
    int handle = create_file("SCREEN.BIN");
    if (handle < 0) return;
    write_file(handle, TEXT_SEGMENT_B800, 0, 4000);
    write_own(handle, cursor, sizeof cursor);
    close_file(handle);
}

}  // namespace

uint8_t Probe::on_port_in(uint16_t port, uint8_t value) {
    if (!command_line_read) {
        uint32_t numbers[3] = {};
        command_line_numbers(numbers, 3);
        last_frame = numbers[0];
        stretched_frame = numbers[1];
        stretched_ticks = uint16_t(numbers[2]);
        command_line_read = true;
    }
    if (port == PROBE_STATUS_PORT) {
        timer.on_status(value);
    } else if (port == PROBE_KEYBOARD_PORT) {
        ++frames;
        if (frames == stretched_frame) timer.wait_until_work(stretched_ticks);
        timer.on_frame_end(frames);
        if (frames == last_frame) {
            out_byte(DAC_READ_INDEX_PORT, 0);
            for (uint16_t i = 0; i < sizeof dac; ++i) dac[i] = in_byte(DAC_DATA_PORT);
            int handle = create_file("FRAME.BIN");
            if (handle >= 0) {
                write_file(handle, VIDEO_SEGMENT_A000, 0, 64000);
                write_own(handle, dac, sizeof dac);
                close_file(handle);
            }
            value = ESC_MAKE_CODE;
        }
    }
    return value;
}

void Probe::on_exit() {
    timer.stop();
    write_screen();
    char line[160];
    char* end = line;
    end = put_text(end, "frames ");
    end = put_decimal(end, frames);
    end = put_text(end, " overruns ");
    end = put_decimal(end, timer.overruns);
    end = put_text(end, " max_period_ticks ");
    end = put_decimal(end, timer.max_period_ticks);
    end = put_text(end, " max_work_ticks ");
    end = put_decimal(end, timer.max_work_ticks);
    end = put_text(end, " stack_used_bytes ");
    end = put_decimal(end, stack_used_bytes());
    end = put_text(end, " max_work_frame ");
    end = put_decimal(end, timer.max_work_frame);
    end = put_text(end, "\r\n");
    int handle = create_file("TIMING.TXT");
    if (handle >= 0) {
        write_own(handle, line, uint16_t(end - line));
        close_file(handle);
    }
}

}  // namespace mirax

// Called by the start-up code of the build that takes the old-processor
// path, where no constructor has run and the BSS holds whatever DOS left.
extern "C" void dos_probe_write_screen() { mirax::write_screen(); }
