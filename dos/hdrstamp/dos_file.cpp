#include "dos/hdrstamp/dos_file.h"

#include <stdint.h>

namespace mirax {
namespace {

constexpr uint16_t DOS_ATTRIBUTE_READ_ONLY = 0x01;
constexpr uint16_t DOS_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint16_t DOS_DEVICE_INFO_IS_DEVICE = 0x80;
constexpr uint32_t DOS_TRANSFER_LIMIT = 0x8000;  // bytes per read or write call

struct DosRegisters {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
};

// INT 21h with AX, BX, CX and DX as given and as DOS leaves them; true when
// DOS set the carry flag (AX then holds the error number). Buffers are
// passed as offsets in DX, so DOS may read or write any memory.
bool int21(DosRegisters& r) {
    bool carry;
    asm volatile("int $0x21" : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx) : : "memory");
    return carry;
}

// DS:offset addresses every object: code, data and stack share DS.
uint16_t near_offset(const void* pointer) { return uint16_t(reinterpret_cast<uintptr_t>(pointer)); }

uint32_t transfer_size(uint32_t remaining) { return remaining < DOS_TRANSFER_LIMIT ? remaining : DOS_TRANSFER_LIMIT; }

StampOutcome stopped_at(StampStep step, int error = 0) {
    StampOutcome outcome;
    outcome.step = step;
    outcome.error = error;
    return outcome;
}

bool is_missing(int error) { return error == DOS_ERROR_FILE_NOT_FOUND || error == DOS_ERROR_PATH_NOT_FOUND; }

int close_handle(uint16_t handle) {
    DosRegisters r;
    r.ax = 0x3E00;
    r.bx = handle;
    return int21(r) ? r.ax : 0;
}

struct DosErrorName {
    uint8_t error;
    const char* text;
};

constexpr DosErrorName DOS_ERROR_NAMES[] = {
    {0x01, "Invalid function"}, {0x02, "File not found"},   {0x03, "Path not found"},  {0x04, "Too many open files"},
    {0x05, "Access denied"},    {0x06, "Invalid handle"},   {0x0F, "Invalid drive"},   {0x13, "Disk write-protected"},
    {0x15, "Drive not ready"},  {0x17, "Data error (CRC)"}, {0x19, "Seek error"},      {0x1B, "Sector not found"},
    {0x1D, "Write fault"},      {0x1E, "Read fault"},       {0x1F, "General failure"}, {0x20, "Sharing violation"},
    {0x21, "Lock violation"},   {0x27, "Disk full"},        {0x53, "Fail on INT 24h"},
};

}  // namespace

int dos_write_handle(uint16_t handle, const char* bytes, uint16_t count) {
    if (count == 0) return 0;  // a zero-byte write would truncate a file
    DosRegisters r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = count;
    r.dx = near_offset(bytes);
    if (int21(r)) return r.ax;
    return r.ax == count ? 0 : DOS_ERROR_DISK_FULL;
}

int DosStampFile::seek(uint32_t offset) {
    DosRegisters r;
    r.ax = 0x4200;  // from the start of the file
    r.bx = handle_;
    r.cx = uint16_t(offset >> 16);
    r.dx = uint16_t(offset);
    return int21(r) ? r.ax : 0;
}

int DosStampFile::read_at(uint32_t offset, uint8_t* bytes, uint32_t count, uint32_t& done) {
    done = 0;
    if (const int error = seek(offset)) return error;
    while (done < count) {
        DosRegisters r;
        r.ax = 0x3F00;
        r.bx = handle_;
        r.cx = uint16_t(transfer_size(count - done));
        r.dx = near_offset(bytes + done);
        if (int21(r)) return r.ax;
        if (r.ax == 0) break;  // the end of the file
        done += r.ax;
    }
    return 0;
}

int DosStampFile::write_at(uint32_t offset, const uint8_t* bytes, uint32_t count, uint32_t& done) {
    done = 0;
    if (const int error = seek(offset)) return error;
    while (done < count) {
        const uint16_t chunk = uint16_t(transfer_size(count - done));
        DosRegisters r;
        r.ax = 0x4000;
        r.bx = handle_;
        r.cx = chunk;  // never 0 here: a zero-byte write truncates the file
        r.dx = near_offset(bytes + done);
        if (int21(r)) return r.ax;
        done += r.ax;
        if (r.ax < chunk) return DOS_ERROR_DISK_FULL;
    }
    return 0;
}

int DosStampFile::flush() {
    DosRegisters r;
    r.ax = 0x6800;  // commit file, DOS 3.3 and later
    r.bx = handle_;
    if (!int21(r)) return 0;
    if (r.ax != DOS_ERROR_INVALID_FUNCTION) return r.ax;
    // Older DOS: closing a duplicate of the handle writes the file's
    // buffers and directory entry out and keeps the file open.
    DosRegisters dup;
    dup.ax = 0x4500;
    dup.bx = handle_;
    if (int21(dup)) return dup.ax;
    return close_handle(dup.ax);
}

StampOutcome stamp_dos_file(const char* name) {
    // A directory cannot be opened as a file; the attributes tell it apart
    // from a file that is merely not there. A read-only file is refused as
    // DOS itself refuses to open it for writing (Access denied): some DOS
    // layers, network redirectors and emulators among them, would open it
    // and let the write through.
    DosRegisters attributes;
    attributes.ax = 0x4300;
    attributes.dx = near_offset(name);
    if (int21(attributes)) {
        if (is_missing(attributes.ax)) return stopped_at(StampStep::NoSuchFile);
    } else if (attributes.cx & DOS_ATTRIBUTE_DIRECTORY) {
        return stopped_at(StampStep::IsADirectory);
    } else if (attributes.cx & DOS_ATTRIBUTE_READ_ONLY) {
        return stopped_at(StampStep::Open, DOS_ERROR_ACCESS_DENIED);
    }

    DosRegisters open;
    open.ax = 0x3D02;  // read and write
    open.dx = near_offset(name);
    if (int21(open)) {
        if (is_missing(open.ax)) return stopped_at(StampStep::NoSuchFile);
        return stopped_at(StampStep::Open, open.ax);
    }
    const uint16_t handle = open.ax;

    StampOutcome outcome;
    DosRegisters device;
    device.ax = 0x4400;
    device.bx = handle;
    DosRegisters end;
    end.ax = 0x4202;  // to the end, which gives the size
    end.bx = handle;
    if (int21(device)) {
        outcome = stopped_at(StampStep::Examine, device.ax);
    } else if (device.dx & DOS_DEVICE_INFO_IS_DEVICE) {
        outcome = stopped_at(StampStep::NotARegularFile);
    } else if (int21(end)) {
        outcome = stopped_at(StampStep::Examine, end.ax);
    } else {
        DosStampFile file(handle);
        outcome = stamp_open_file(file, uint32_t(end.dx) << 16 | end.ax);
    }
    const int close_error = close_handle(handle);
    if (close_error != 0 && outcome.stamped()) outcome = stopped_at(StampStep::Close, close_error);
    return outcome;
}

void dos_error_text(int error, MessageText& out) {
    for (const DosErrorName& name : DOS_ERROR_NAMES) {
        if (name.error == error) {
            out.append(name.text);
            return;
        }
    }
    out.append("DOS error ");
    out.append_number(uint32_t(error));
}

}  // namespace mirax
