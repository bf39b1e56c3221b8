/*
 * Models the machine's memory, ports and BIOS/DOS services as plain state that changes only when a
 * call comes in. Port accesses go through in and out, which update the device latches and
 * counters, while read and write turn segment:offset into an index into one flat memory array.
 * allocate and free keep the block list and the per-paragraph ownership flags in step, and read
 * and write consult those flags to count stray accesses. Time has no clock: it advances as the
 * program polls the input status port. An observer, if set, is called synchronously from inside
 * these calls.
 */
#include "pc/virtual_pc.h"

#include <algorithm>

namespace mirax {

namespace {
// Any segment:offset pair falls below this size, so read and write need no bounds check.
constexpr uint32_t ADDRESS_SPACE = 0x110000;  // FFFF:FFFF is 10FFEFh
constexpr uint32_t VIDEO_BASE = 0xA0000;
constexpr uint32_t VIDEO_END = 0xB0000;
constexpr uint32_t TEXT_BASE = 0xB8000;
constexpr uint32_t TEXT_END = 0xC0000;
constexpr uint32_t CONVENTIONAL_END = 0xA0000;

// FLAGS bits a real-mode program can change on each processor: carry,
// parity, aux, zero, sign, trap, interrupt, direction, overflow; the 386 also
// keeps IOPL and NT. Bit 1 always reads 1. In virtual-8086 mode POPF leaves
// the privilege level (bits 12..13) as the monitor set it and changes NT.
constexpr uint16_t FLAGS_COMMON = 0x0FD5;
constexpr uint16_t FLAGS_386_EXTRA = 0x7000;
constexpr uint16_t FLAGS_NESTED_TASK = 0x4000;
constexpr uint16_t FLAGS_IOPL_3 = 0x3000;
}  // namespace

Pc::Pc(const PcConfig& config) : config_(config), memory_(ADDRESS_SPACE, 0), owned_paragraphs_(ADDRESS_SPACE >> 4, 0) {
    set_owned(VIDEO_BASE >> 4, (VIDEO_END - VIDEO_BASE) >> 4, true);
    set_owned(TEXT_BASE >> 4, (TEXT_END - TEXT_BASE) >> 4, true);
    irq_mask_ = config.boot_irq_mask;
    // The pool may reach from 1000h to A000h, at most 9000h paragraphs; a larger request is cut
    // down so that no block can run into video memory.
    uint32_t pool_limit = (CONVENTIONAL_END >> 4) - POOL_SEGMENT;
    if (config_.free_paragraphs > pool_limit) config_.free_paragraphs = uint16_t(pool_limit);
    // DOS leaves the text screen as the prompt had it: blank cells.
    for (uint32_t i = TEXT_BASE; i < TEXT_END; i += 2) {
        memory_[i] = 0x20;
        memory_[i + 1] = 0x07;
    }
}

// Freed blocks stay in the list with held cleared, so its size is not the answer.
int Pc::blocks_held() const {
    return int(std::count_if(blocks_.begin(), blocks_.end(), [](const Block& b) { return b.held; }));
}

void Pc::set_owned(uint32_t first_paragraph, uint32_t paragraphs, bool owned) {
    std::fill_n(owned_paragraphs_.begin() + first_paragraph, paragraphs, uint8_t(owned ? 1 : 0));
}

uint8_t Pc::in(uint16_t port) {
    uint8_t value = 0;
    switch (port) {
    case IRQ_MASK_PORT: value = irq_mask_; break;
    case KEYBOARD_DATA_PORT:
        // The value is taken before the observer runs, so a scan code the observer sends from its
        // callback shows up at the next read, not this one.
        value = key_latch_;
        ++key_reads_;
        if (observer_) observer_->on_key_read(*this, value);
        break;
    case FM_INDEX_PORT: ++opl_index_reads_; break;
    case FM_DATA_PORT: break;  // reads 0
    case INPUT_STATUS_PORT:
        // Each poll flips the state. From the start: poll 1 reports frame 0 and returns the
        // retrace bit, poll 2 returns 0 and makes frames_done_ 1, poll 3 reports frame 1.
        if (!in_retrace_) {
            in_retrace_ = true;
            if (observer_) observer_->on_retrace(*this, frames_done_);
            value = VERTICAL_RETRACE_BIT;
        } else {
            in_retrace_ = false;
            ++frames_done_;
        }
        break;
    default:
        value = 0xFF;  // nothing on the bus
        break;
    }
    if (config_.trace_ports) port_trace_.push_back({port, value, false});
    return value;
}

void Pc::out(uint16_t port, uint8_t value) {
    if (config_.trace_ports) port_trace_.push_back({port, value, true});
    switch (port) {
    case IRQ_MASK_PORT:
        irq_mask_ = value;
        ++irq_mask_writes_;
        break;
    case FM_INDEX_PORT: opl_index_ = value; break;
    case FM_DATA_PORT:
        // The index stays latched, so repeated data writes go to the same register until the index
        // port is written again.
        opl_registers_[opl_index_] = value;
        ++opl_writes_;
        if (observer_) observer_->on_opl_write(frames_done_, opl_index_, value);
        break;
    case DAC_WRITE_INDEX_PORT:
        dac_index_ = value;
        dac_component_ = 0;
        break;
    case DAC_DATA_PORT:
        // Three bytes per colour: index 2, component 1 lands at byte 7. The 8-bit index and a
        // component below 3 keep the largest position at 767.
        dac_[dac_index_ * 3u + dac_component_] = value & 0x3F;
        if (++dac_component_ == 3) {
            dac_component_ = 0;
            ++dac_index_;
        }
        break;
    default: break;
    }
}

uint8_t Pc::read(uint16_t segment, uint16_t offset) {
    // The sum is made in 32 bits, so there is no wrap at 1 MB: FFFF:0010 is 100000h, not 0.
    uint32_t linear = (uint32_t(segment) << 4) + offset;
    // A stray access is counted but still carried out.
    if (!owned(linear)) ++stray_accesses_;
    return memory_[linear];
}

void Pc::write(uint16_t segment, uint16_t offset, uint8_t value) {
    uint32_t linear = (uint32_t(segment) << 4) + offset;
    if (!owned(linear)) ++stray_accesses_;
    memory_[linear] = value;
}

// Returns what the program would read back after loading these flags. Loading 0000h and then 7000h
// tells the models apart: the 8086 gives F002h both times, the 286 0002h both times, the 386 0002h
// then 7002h, and v86 3002h then 7002h.
uint16_t Pc::load_flags(uint16_t flags) {
    switch (config_.cpu) {
    case CpuModel::i8086: flags_ = uint16_t((flags & FLAGS_COMMON) | 0xF002); break;
    case CpuModel::i286: flags_ = uint16_t((flags & FLAGS_COMMON) | 0x0002); break;
    case CpuModel::i386: flags_ = uint16_t((flags & (FLAGS_COMMON | FLAGS_386_EXTRA)) | 0x0002); break;
    case CpuModel::v86: flags_ = uint16_t((flags & (FLAGS_COMMON | FLAGS_NESTED_TASK)) | FLAGS_IOPL_3 | 0x0002); break;
    }
    return flags_;
}

void Pc::set_mode(uint8_t mode) {
    // Called before any state changes, so the observer can still see the old mode and picture.
    if (observer_) observer_->on_video_mode(*this, mode);
    ++mode_sets_;
    video_mode_ = mode;
    if (mode == 0x13) {
        std::fill(memory_.begin() + VIDEO_BASE, memory_.begin() + VIDEO_END, 0);
    } else if (mode == 0x03) {
        for (uint32_t i = TEXT_BASE; i < TEXT_END; i += 2) {
            memory_[i] = 0x20;
            memory_[i + 1] = 0x07;
        }
    }
    cursor_row_ = 0;
    cursor_column_ = 0;
    if (observer_) observer_->on_service(*this, PcService::set_video_mode, mode, 0);
}

void Pc::set_cursor(uint8_t row, uint8_t column) {
    cursor_row_ = row;
    cursor_column_ = column;
    if (observer_) observer_->on_service(*this, PcService::set_cursor, row, column);
}

bool Pc::allocate(uint16_t paragraphs, uint16_t* segment) {
    // A refusal leaves *segment untouched and reports segment 0.
    if (paragraphs == 0 || pool_used_ + paragraphs > config_.free_paragraphs) {
        if (observer_) observer_->on_service(*this, PcService::allocate, paragraphs, 0);
        return false;
    }
    Block block;
    // Blocks are laid end to end: after a first block of 100h paragraphs at 1000h, the next starts
    // at 1100h. free does not lower pool_used_, so a segment is not handed out twice and the limit
    // applies to the total ever allocated.
    block.segment = uint16_t(POOL_SEGMENT + pool_used_);
    block.paragraphs = paragraphs;
    block.held = true;
    blocks_.push_back(block);
    set_owned(block.segment, block.paragraphs, true);
    pool_used_ += paragraphs;
    *segment = block.segment;
    if (observer_) observer_->on_service(*this, PcService::allocate, paragraphs, block.segment);
    return true;
}

void Pc::free(uint16_t segment) {
    // Counts every call, even when no held block starts at this segment.
    ++frees_;
    for (Block& b : blocks_) {
        if (b.held && b.segment == segment) {
            b.held = false;
            set_owned(b.segment, b.paragraphs, false);
        }
    }
    if (observer_) observer_->on_service(*this, PcService::free, segment, 0);
}

// Only records the exit: control returns to the caller, and held blocks stay held.
void Pc::exit(uint8_t code) {
    exited_ = true;
    return_code_ = code;
    if (observer_) observer_->on_service(*this, PcService::exit, code, 0);
}

}  // namespace mirax
