// The DOS file layer of hdrstamp.exe: the file reached through INT 21h
// (open, seek, read, write, commit, close; no heap) and the stamp of it
// through the shared procedure (stamper/stamp_procedure.h).
//
// INT 21h file functions used: 3Dh open (mode 2: read and write), 3Eh
// close, 3Fh read, 40h write, 42h seek, 43h attributes, 44h device
// information, 45h duplicate handle, 68h commit. On error DOS sets the
// carry flag and leaves its error number in AX.
#pragma once

#include <stdint.h>

#include "stamper/messages.h"
#include "stamper/stamp_procedure.h"

namespace mirax {

// DOS error numbers the layer acts on.
constexpr int DOS_ERROR_INVALID_FUNCTION = 0x01;
constexpr int DOS_ERROR_FILE_NOT_FOUND = 0x02;
constexpr int DOS_ERROR_PATH_NOT_FOUND = 0x03;
constexpr int DOS_ERROR_ACCESS_DENIED = 0x05;
// A write that stores fewer bytes than asked sets no carry: the disk is
// full. It is reported with the number DOS 4 and later give that case.
constexpr int DOS_ERROR_DISK_FULL = 0x27;

// Standard handles every program starts with.
constexpr uint16_t DOS_STDOUT = 1;
constexpr uint16_t DOS_STDERR = 2;

// Writes `count` bytes to `handle`; returns 0 or the DOS error number.
[[nodiscard]] int dos_write_handle(uint16_t handle, const char* bytes, uint16_t count);

// The procedure's view of an open DOS file handle.
class DosStampFile {
public:
    explicit DosStampFile(uint16_t handle) : handle_(handle) {}

    [[nodiscard]] int read_at(uint32_t offset, uint8_t* bytes, uint32_t count, uint32_t& done);
    [[nodiscard]] int write_at(uint32_t offset, const uint8_t* bytes, uint32_t count, uint32_t& done);
    [[nodiscard]] int flush();

private:
    [[nodiscard]] int seek(uint32_t offset);

    uint16_t handle_ = 0;
};

// Stamps `name` in the current directory: refuses a directory or a device
// under the name, opens it for reading and writing, stamps and closes it.
StampOutcome stamp_dos_file(const char* name);

// Appends the words for a DOS error number.
void dos_error_text(int error, MessageText& out);

}  // namespace mirax
