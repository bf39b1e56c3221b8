// The virtual PC: a deterministic model of exactly the machine the intro
// expects, with every device state open for inspection.
//
// Memory: 1 MB of real-mode address space (plus the 64 KB above it that a
// segment:offset pair can reach). DOS owns a pool of conventional memory
// from which blocks are allocated; video memory lies at A0000h (mode 13h,
// 64 KB window) and B8000h (colour text).
//
// Devices, by port:
//   21h   8259 mask register: a write sets the mask; a read returns it.
//   60h   keyboard controller data: the last set-1 scan code received.
//   388h  OPL2 index latch (write); reads are counted and return 0.
//   389h  OPL2 data (write to the latched register); reads return 0.
//   3C8h  DAC write index: selects a colour and restarts at its red byte.
//   3C9h  DAC data: red, green, blue in turn, masked to 6 bits; the index
//         advances after blue (wrapping from 255 to 0).
//   3DAh  input status 1: bit 3 vertical retrace. The beam is modelled as
//         two states: a poll during the display period starts the retrace
//         (the observer sees the finished frame) and reads 1; the next poll
//         ends it, starts the next frame and reads 0.
// The port numbers and the frame timing are in intro/core/hardware.h.
#pragma once

#include <stdint.h>

#include <array>
#include <vector>

#include "intro/core/hardware.h"
#include "intro/core/platform.h"

namespace mirax {

// The processors the start-up check tells apart. v86 is a 386 running DOS
// in virtual-8086 mode at I/O privilege level 3, as under a memory manager
// or a multitasker: POPF cannot change the privilege bits there.
enum class CpuModel { i8086, i286, i386, v86 };

// The BIOS and DOS services of the seam, as reported to PcObserver.
enum class PcService { set_video_mode, set_cursor, allocate, free, exit };

// What the front-ends hook into. Every callback runs on the intro's thread,
// inside the port access or BIOS call that causes it.
class PcObserver {
public:
    virtual ~PcObserver() = default;
    // A vertical retrace begins: frames 1..frames_done have run, and the
    // screen and DAC show frame `frames_done` (0 is the picture before the
    // first frame).
    virtual void on_retrace(Pc& pc, uint32_t frames_done) { (void)pc, (void)frames_done; }
    // A BIOS mode set is about to clear the screen for `mode`.
    virtual void on_video_mode(Pc& pc, uint8_t mode) { (void)pc, (void)mode; }
    // The program read the keyboard controller's data port and got
    // `scan_code`.
    virtual void on_key_read(Pc& pc, uint8_t scan_code) { (void)pc, (void)scan_code; }
    // A value reached an OPL2 register during frame `frame` (0 before the
    // first frame ends its retrace wait).
    virtual void on_opl_write(uint32_t frame, uint8_t reg, uint8_t value) { (void)frame, (void)reg, (void)value; }
    // A BIOS or DOS service has done its work. Arguments: the mode; the row
    // and column; the paragraphs asked for and the segment (0 if refused);
    // the segment freed; the return code.
    virtual void on_service(Pc& pc, PcService service, uint16_t a, uint16_t b) {
        (void)pc, (void)service, (void)a, (void)b;
    }
};

struct PcConfig {
    CpuModel cpu = CpuModel::i386;
    // Free conventional memory DOS can hand out, in 16-byte paragraphs.
    uint16_t free_paragraphs = 0x8000;
    uint8_t boot_irq_mask = 0xB8;  // what the 8259 holds before the program runs
    bool trace_ports = false;      // keep every port access in port_trace()
};

struct PortAccess {
    uint16_t port = 0;
    uint8_t value = 0;
    bool write = false;
};

struct Pc {
    explicit Pc(const PcConfig& config = PcConfig{});
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    void set_observer(PcObserver* observer) { observer_ = observer; }
    // The keyboard sends one set-1 byte (make or break code).
    void key_byte(uint8_t scan_code) { key_latch_ = scan_code; }
    // How often the program has read the keyboard's data port (60h), so
    // that a sender can keep a byte there until it has been seen.
    uint64_t key_reads() const { return key_reads_; }

    // Inspection.
    const PcConfig& config() const { return config_; }
    const uint8_t* video_memory() const { return &memory_[0xA0000]; }  // 65536 bytes
    const uint8_t* text_memory() const { return &memory_[0xB8000]; }   // 4000 bytes
    const uint8_t* segment_memory(uint16_t segment) const { return &memory_[uint32_t(segment) << 4]; }
    const std::array<uint8_t, DAC_BYTES>& dac() const { return dac_; }
    uint8_t video_mode() const { return video_mode_; }
    int mode_sets() const { return mode_sets_; }
    uint8_t cursor_row() const { return cursor_row_; }
    uint8_t cursor_column() const { return cursor_column_; }
    uint8_t irq_mask() const { return irq_mask_; }
    int irq_mask_writes() const { return irq_mask_writes_; }
    bool interrupt_flag() const { return (flags_ & 0x0200) != 0; }
    bool direction_flag() const { return (flags_ & 0x0400) != 0; }
    uint32_t frames_done() const { return frames_done_; }
    const std::array<uint8_t, 256>& opl_registers() const { return opl_registers_; }
    uint32_t opl_writes() const { return opl_writes_; }
    uint64_t opl_index_reads() const { return opl_index_reads_; }
    bool exited() const { return exited_; }
    uint8_t return_code() const { return return_code_; }
    int blocks_held() const;
    int frees() const { return frees_; }
    // Reads or writes of memory that belongs to nobody: conventional memory
    // outside every block the program holds, or unmapped upper memory.
    uint64_t stray_accesses() const { return stray_accesses_; }
    const std::vector<PortAccess>& port_trace() const { return port_trace_; }
    void clear_port_trace() { port_trace_.clear(); }

    // The platform seam (see intro/core/platform.h).
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    uint8_t read(uint16_t segment, uint16_t offset);
    void write(uint16_t segment, uint16_t offset, uint8_t value);
    uint16_t load_flags(uint16_t flags);
    void set_mode(uint8_t mode);
    void set_cursor(uint8_t row, uint8_t column);
    [[nodiscard]] bool allocate(uint16_t paragraphs, uint16_t* segment);
    void free(uint16_t segment);
    void exit(uint8_t code);

private:
    struct Block {
        uint16_t segment = 0;
        uint32_t paragraphs = 0;
        bool held = false;
    };
    static constexpr uint16_t POOL_SEGMENT = 0x1000;

    bool owned(uint32_t linear) const { return owned_paragraphs_[linear >> 4] != 0; }
    void set_owned(uint32_t first_paragraph, uint32_t paragraphs, bool owned);

    PcConfig config_;
    PcObserver* observer_ = nullptr;
    std::vector<uint8_t> memory_;
    std::array<uint8_t, DAC_BYTES> dac_{};
    uint8_t dac_index_ = 0;
    uint8_t dac_component_ = 0;
    uint8_t video_mode_ = 0x03;
    int mode_sets_ = 0;
    uint8_t cursor_row_ = 0;
    uint8_t cursor_column_ = 0;
    uint8_t irq_mask_ = 0;
    int irq_mask_writes_ = 0;
    uint16_t flags_ = 0x0202;  // DOS runs programs with interrupts enabled
    bool in_retrace_ = false;
    uint32_t frames_done_ = 0;
    uint8_t key_latch_ = 0;
    uint64_t key_reads_ = 0;
    uint8_t opl_index_ = 0;
    std::array<uint8_t, 256> opl_registers_{};
    uint32_t opl_writes_ = 0;
    uint64_t opl_index_reads_ = 0;
    bool exited_ = false;
    uint8_t return_code_ = 0;
    std::vector<Block> blocks_;
    // One flag per paragraph of the address space: inside a held block or
    // mapped video memory. Blocks start and end on paragraphs, so this is
    // exact; allocate and free keep it in step with blocks_.
    std::vector<uint8_t> owned_paragraphs_;
    uint32_t pool_used_ = 0;
    int frees_ = 0;
    uint64_t stray_accesses_ = 0;
    std::vector<PortAccess> port_trace_;
};

}  // namespace mirax
