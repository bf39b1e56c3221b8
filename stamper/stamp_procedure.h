// The stamp of a file that is open for reading and writing, over any file
// layer: read the head and the bytes at the new-header pointer, check them,
// then write bytes 10..80 as one block and flush it. A refused file is not
// written to; a write that stops part way or a flush that fails is undone
// by writing the original bytes back, so the file ends up either fully
// stamped or as it was.
//
// Freestanding: the Linux hdrstamp and the DOS hdrstamp.exe both compile it,
// each with its own file layer.
#pragma once

#include <stdint.h>

#include "stamper/mz_header.h"
#include "stamper/stamp_image.h"

namespace mirax {

// The step at which stamping a file stopped. Each program's file layer
// reports the steps around the stamp itself (finding, opening, examining and
// closing the file); the procedure below the rest.
enum class StampStep : uint8_t {
    Stamped,          // every byte written and flushed
    NoSuchFile,       // the file does not exist
    IsADirectory,     // the name is a directory
    NotARegularFile,  // a device, FIFO or socket
    Open,             // opening for reading and writing failed
    Examine,          // its type or size could not be found
    Read,             // reading the header failed
    Refused,          // the header check refused it: see the verdict
    Write,            // writing the block failed: see the undo
    Flush,            // flushing the block failed: see the undo
    Close,            // stamped and flushed, but closing failed
};

// What happened to the original bytes after a failed write or flush.
enum class UndoStep : uint8_t {
    NothingWritten,  // the failed write stored nothing
    Restored,        // the original bytes are back on disk
    WriteBackFailed,
    FlushBackFailed,
};

// `error` and `undo_error` are codes of the file layer (errno on Linux, the
// DOS error number on DOS) that its own error text turns into words.
struct StampOutcome {
    StampStep step = StampStep::Stamped;
    int error = 0;
    MzVerdict verdict = MzVerdict::Fits;
    UndoStep undo = UndoStep::NothingWritten;
    int undo_error = 0;

    bool stamped() const { return step == StampStep::Stamped; }
};

// A file layer gives the procedure, for the open file:
//   int read_at(uint32_t offset, uint8_t* bytes, uint32_t count, uint32_t& done)
//       reads up to `count` bytes, fewer only where the file ends;
//   int write_at(uint32_t offset, const uint8_t* bytes, uint32_t count, uint32_t& done)
//       writes all `count` bytes (count > 0), or stops with `done` bytes stored;
//   int flush()
//       puts what was written on the disk.
// Each returns 0 or its error code.

template <class File>
[[nodiscard]] StampOutcome stamp_open_file(File& file, uint64_t file_size) {
    StampOutcome outcome;
    uint8_t head[STAMP_END] = {};
    uint32_t head_bytes = 0;
    if (const int error = file.read_at(0, head, STAMP_END, head_bytes)) {
        outcome.step = StampStep::Read;
        outcome.error = error;
        return outcome;
    }
    MzProbe probe;
    probe.head = head;
    probe.head_bytes = head_bytes;
    probe.file_size = file_size;
    uint8_t at_pointer[NEW_HEADER_PROBE_BYTES] = {};
    const uint32_t pointer = new_header_pointer(head, head_bytes);
    if (pointer < file_size) {
        if (const int error = file.read_at(pointer, at_pointer, NEW_HEADER_PROBE_BYTES, probe.at_pointer_bytes)) {
            outcome.step = StampStep::Read;
            outcome.error = error;
            return outcome;
        }
        probe.at_pointer = at_pointer;
    }
    outcome.verdict = check_mz_header(probe);
    if (outcome.verdict != MzVerdict::Fits) {
        outcome.step = StampStep::Refused;
        return outcome;
    }

    // Bytes 10..80 lie in the file's first disk sector: one write of the
    // whole block and a flush either land together or not at all.
    const StampBlock block = compose_stamp_block(head);
    const uint8_t* original = head + STAMP_BLOCK_FIRST;
    uint32_t written = 0;
    if (const int error = file.write_at(STAMP_BLOCK_FIRST, block.bytes, STAMP_BLOCK_BYTES, written)) {
        outcome.step = StampStep::Write;
        outcome.error = error;
    } else if (const int flush_error = file.flush()) {
        outcome.step = StampStep::Flush;
        outcome.error = flush_error;
    } else {
        return outcome;
    }
    if (written == 0) return outcome;
    // Puts back the original bytes that the failed write or flush may have
    // left changed.
    uint32_t restored = 0;
    if (const int error = file.write_at(STAMP_BLOCK_FIRST, original, written, restored)) {
        outcome.undo = UndoStep::WriteBackFailed;
        outcome.undo_error = error;
    } else if (const int flush_error = file.flush()) {
        outcome.undo = UndoStep::FlushBackFailed;
        outcome.undo_error = flush_error;
    } else {
        outcome.undo = UndoStep::Restored;
    }
    return outcome;
}

}  // namespace mirax
