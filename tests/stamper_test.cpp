// The MZ header check, the stamp bytes, and the stamp on a real file when a
// write or flush fails part way.
#include <gtest/gtest.h>

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stamper/mz_header.h"
#include "stamper/stamp_file.h"
#include "stamper/stamp_image.h"
#include "tests/scratch_dir.h"

namespace mirax {
namespace {

using Bytes = std::vector<uint8_t>;

// Stores value as a little-endian 16-bit word, the byte order of MZ header fields. The parameter
// is 32 bits wide but bits 16 and up are dropped, so 0xC0 becomes C0 00 and a 32-bit field takes
// two calls. The image must already reach offset + 2.
void put_word(Bytes& image, size_t offset, uint32_t value) {
    image[offset] = value & 0xFF;
    image[offset + 1] = (value >> 8) & 0xFF;
}

// The count is passed separately because a signature such as PE followed by two zeros would end
// early if measured as a C string. No terminator is written.
void put_text(Bytes& image, size_t offset, const char* text, size_t count) {
    std::copy(text, text + count, image.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A 256-byte DOS executable with a 96-byte header and every other byte
// distinct, so that a stray write shows.
Bytes dos_image() {
    Bytes image(256);
    // 7 is odd, so i * 7 + 3 modulo 256 takes each byte value once over the 256 offsets.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    image[0] = 'M';
    image[1] = 'Z';
    // The fields set from here on would otherwise hold filler, which the check would read as a
    // real relocation count, header size or new-header pointer.
    put_word(image, MZ_RELOCATION_COUNT_OFFSET, 0);
    put_word(image, MZ_HEADER_PARAGRAPHS_OFFSET, 6);
    put_word(image, MZ_RELOCATION_TABLE_OFFSET, 0x1C);
    put_word(image, MZ_NEW_HEADER_POINTER_OFFSET, 0);  // the pointer's low word
    put_word(image, MZ_NEW_HEADER_POINTER_OFFSET + 2, 0);
    return image;
}

// Each relocation entry takes 4 bytes, so the table covers table_offset up to but not including
// table_offset + 4 * count. The image is not enlarged, so a table may claim space far past its 256
// bytes.
Bytes with_relocations(uint32_t table_offset, uint32_t count) {
    Bytes image = dos_image();
    put_word(image, MZ_RELOCATION_TABLE_OFFSET, table_offset);
    put_word(image, MZ_RELOCATION_COUNT_OFFSET, count);
    return image;
}

// A stub whose pointer leads to `signature` at 0xC0.
Bytes with_new_header(const char* signature, size_t length, uint32_t table_offset = 0x40) {
    Bytes image = dos_image();
    // The relocation count stays 0, so this offset cannot itself cause a relocation verdict. One
    // case passes 0x1C instead of 0x40 to show that the pointer and signature alone decide.
    put_word(image, MZ_RELOCATION_TABLE_OFFSET, table_offset);
    // One word is enough, since dos_image() has cleared the high half of the 32-bit pointer.
    put_word(image, MZ_NEW_HEADER_POINTER_OFFSET, 0xC0);
    put_text(image, 0xC0, signature, length);
    return image;
}

// Takes a copy and cuts or extends its end. Cut to 81 bytes, the image still holds offset 80, the
// last one the stamp writes; cut to 80, it is one byte short.
Bytes resized(Bytes image, size_t size) {
    image.resize(size);
    return image;
}

// A paragraph is 16 bytes. Five make an 80-byte header, which ends one byte before the stamp does,
// while the 6 of dos_image() make 96 and leave room.
Bytes with_header_paragraphs(uint32_t paragraphs) {
    Bytes image = dos_image();
    put_word(image, MZ_HEADER_PARAGRAPHS_OFFSET, paragraphs);
    return image;
}

// One image and the verdict expected for it. The name becomes part of the test's name, so it must
// be unique in the suite and hold no spaces or punctuation.
struct CheckCase {
    const char* name;
    Bytes image;
    MzVerdict verdict;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// An empty fixture that exists to carry the parameter; the images are built when the suite is
// instantiated.
class HeaderCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(HeaderCheck, Verdict) {
    EXPECT_EQ(check_mz_image(GetParam().image.data(), GetParam().image.size()), GetParam().verdict);
}

// Both letters are present but swapped, so a check that ignored their order would let this image
// through.
Bytes not_mz() {
    Bytes image = dos_image();
    image[0] = 'Z';
    image[1] = 'M';
    return image;
}

INSTANTIATE_TEST_SUITE_P(
    Stamper, HeaderCheck,
    ::testing::Values(
        CheckCase{"PlainDosExecutable", dos_image(), MzVerdict::Fits},
        CheckCase{"EmptyFile", Bytes{}, MzVerdict::NotMz}, CheckCase{"OneByte", Bytes{'M'}, MzVerdict::NotMz},
        CheckCase{"OtherSignature", not_mz(), MzVerdict::NotMz},
        CheckCase{"FileOf80Bytes", resized(dos_image(), 80), MzVerdict::FileTooShort},
        CheckCase{"FileOf81Bytes", resized(dos_image(), 81), MzVerdict::Fits},
        CheckCase{"HeaderOf5Paragraphs", with_header_paragraphs(5), MzVerdict::HeaderTooShort},
        CheckCase{"HeaderOf0Paragraphs", with_header_paragraphs(0), MzVerdict::HeaderTooShort},
        CheckCase{"HeaderLongerThanTheFile", with_header_paragraphs(0xFFFF), MzVerdict::Fits},
        // The table's own position is harmless while it holds no entry.
        CheckCase{"EmptyTableInsideTheSignature", with_relocations(0x30, 0), MzVerdict::Fits},
        CheckCase{"EntryOverTheSignatureStart", with_relocations(0x1C, 1), MzVerdict::RelocationsInTheWay},
        CheckCase{"EntryEndingAt29", with_relocations(26, 1), MzVerdict::Fits},
        CheckCase{"EntriesFilling14To29", with_relocations(14, 4), MzVerdict::Fits},
        CheckCase{"EntryStartingAt80", with_relocations(80, 1), MzVerdict::RelocationsInTheWay},
        CheckCase{"EntryStartingAt81", with_relocations(81, 3), MzVerdict::Fits},
        CheckCase{"EntryOverTheRecordEnd", with_relocations(12, 1), MzVerdict::RelocationsInTheWay},
        CheckCase{"EntryOverTheRecordStart", with_relocations(8, 1), MzVerdict::RelocationsInTheWay},
        CheckCase{"EntryEndingAt9", with_relocations(6, 1), MzVerdict::Fits},
        CheckCase{"TableFromTheStartAcrossEverything", with_relocations(0, 0xFFFF), MzVerdict::RelocationsInTheWay},
        CheckCase{"TableAtTheTopOfItsRange", with_relocations(0xFFFF, 0xFFFF), MzVerdict::Fits},
        CheckCase{"PeStub", with_new_header("PE\0\0", 4), MzVerdict::NewStyle},
        CheckCase{"PeStubWithoutTheHint", with_new_header("PE\0\0", 4, 0x1C), MzVerdict::NewStyle},
        CheckCase{"NeStub", with_new_header("NE", 2), MzVerdict::NewStyle},
        CheckCase{"LeStub", with_new_header("LE", 2), MzVerdict::NewStyle},
        CheckCase{"LxStub", with_new_header("LX", 2), MzVerdict::NewStyle},
        CheckCase{"PeSignatureCutByTheFileEnd", resized(with_new_header("PE\0\0", 4), 0xC2), MzVerdict::Fits},
        CheckCase{"PeLettersWithoutZeros", with_new_header("PEXX", 4), MzVerdict::Fits},
        CheckCase{"PointerToUnknownBytes", with_new_header("QQ", 2), MzVerdict::Fits},
        CheckCase{"PeStubWithShortHeader",
                  [] {
                      Bytes image = with_new_header("PE\0\0", 4);
                      put_word(image, MZ_HEADER_PARAGRAPHS_OFFSET, 4);
                      return image;
                  }(),
                  MzVerdict::NewStyle}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Checks the layout against literal bytes, unlike the file tests below, which use stamp_image()
// itself to build what they expect.
TEST(Stamper, StampWritesTheRecordAndSignatureAndNothingElse) {
    const Bytes original = dos_image();
    Bytes image = original;
    stamp_image(image.data());

    // These four bytes belong at offsets 10 to 13, ahead of the 51-byte signature at 30 to 80.
    const uint8_t record[] = {0xEA, 0x13, 0xEA, 0x15};
    EXPECT_TRUE(std::equal(record, record + 4, image.begin() + 10));
    const std::string signature(image.begin() + 30, image.begin() + 81);
    EXPECT_EQ(signature, std::string("MIRAX.EXE by Kael Morro/Quiet Assembly*Greetz, IRC\x1A"));
    // Skips the two stamped ranges, whose ends are exclusive, and compares the remaining 201 bytes
    // with the original.
    for (size_t i = 0; i < image.size(); ++i) {
        if ((i >= 10 && i < 14) || (i >= 30 && i < 81)) continue;
        EXPECT_EQ(image[i], original[i]) << "offset " << i;
    }
    // A stamped file passes the check again and a second stamp changes nothing.
    EXPECT_EQ(check_mz_image(image.data(), image.size()), MzVerdict::Fits);
    Bytes twice = image;
    stamp_image(twice.data());
    EXPECT_EQ(twice, image);
}

// Passes writes and flushes to the file, but fails the chosen ones.
class FailingWriter : public StampWriter {
public:
    int failing_write = -1;        // index of the write call that fails
    size_t first_write_limit = 0;  // when > 0, the first write stores only this many bytes
    int failing_flush = -1;        // index of the flush call that fails

    // A chosen call fails before it reaches the file, so it stores nothing. Its index is still
    // used up, and the next call goes through.
    ssize_t write_at(int fd, const void* bytes, size_t count, off_t offset) override {
        const int call = writes_++;
        // errno must be set as a failing system call would set it, because the expected reasons
        // contain its text.
        if (call == failing_write) {
            errno = EIO;
            return -1;
        }
        // A short write is a success that reports fewer bytes than asked for. The caller has to
        // notice the count and issue another write for the rest, which is the call a test can then
        // make fail.
        if (call == 0 && first_write_limit > 0 && count > first_write_limit) count = first_write_limit;
        return StampWriter::write_at(fd, bytes, count, offset);
    }

    // Fails without calling the real flush. Bytes written earlier stay visible in the file, so the
    // test can tell whether they were put back.
    int flush(int fd) override {
        if (flushes_++ == failing_flush) {
            errno = EIO;
            return -1;
        }
        return StampWriter::flush(fd);
    }

private:
    int writes_ = 0;
    int flushes_ = 0;
};

class StampFile : public ::testing::Test {
protected:
    // The stream is closed when it goes out of scope, so the bytes have left its buffer before
    // stamp_file() opens the path.
    void write_file(const Bytes& bytes) {
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Stream buffer iterators deliver raw characters. Formatted extraction would skip bytes that
    // happen to be white space.
    Bytes read_file() {
        std::ifstream in(path_, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    ScratchDir scratch_{"hdrstamp-test"};
    const std::string path_ = scratch_.at("mirax.exe");
};

// Runs the unmodified writer and requires the whole file to equal an image stamped in memory, so
// the file path and stamp_image() cannot drift apart.
TEST_F(StampFile, StampsAFileThatFits) {
    write_file(dos_image());
    StampWriter writer;
    const StampResult result = stamp_file(path_.c_str(), writer);
    EXPECT_TRUE(result.stamped) << result.reason;
    Bytes expected = dos_image();
    stamp_image(expected.data());
    EXPECT_EQ(read_file(), expected);
}

// One failure scenario: which calls fail, the exact message, and which of two complete states the
// file must end in.
struct WriteFailureCase {
    const char* name;
    int failing_write;
    size_t first_write_limit;
    int failing_flush;
    // Compared word for word, including the C library's text for EIO.
    const char* reason;
    bool left_unchanged;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

// StampFile already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class StampWriteFailure : public StampFile, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(StampWriteFailure, ReportsAndLeavesNoHalfStamp) {
    const WriteFailureCase& c = GetParam();
    write_file(dos_image());
    FailingWriter writer;
    writer.failing_write = c.failing_write;
    writer.first_write_limit = c.first_write_limit;
    writer.failing_flush = c.failing_flush;

    const StampResult result = stamp_file(path_.c_str(), writer);
    EXPECT_FALSE(result.stamped);
    EXPECT_EQ(result.reason, c.reason);
    // The reason must stay a single line.
    EXPECT_EQ(result.reason.find('\n'), std::string::npos);
    Bytes stamped = dos_image();
    stamp_image(stamped.data());
    // The whole file is compared with either the original or the full stamp, so a mixture of the
    // two fails in both kinds of case.
    EXPECT_EQ(read_file(), c.left_unchanged ? dos_image() : stamped);
}

// In WriteStopsPartWay write 0 stores 30 bytes, write 1 fails, and the writes after it restore the
// original. In FlushAndWriteBackFail write 0 stores the stamp, flush 0 fails, and write 1 is
// already the attempt to restore, so its failure leaves the stamp in place.
INSTANTIATE_TEST_SUITE_P(
    Stamper, StampWriteFailure,
    ::testing::Values(
        WriteFailureCase{"FirstWriteFails", 0, 0, -1, "cannot write: Input/output error", true},
        WriteFailureCase{"WriteStopsPartWay", 1, 30, -1,
                         "cannot write: Input/output error; the original bytes were written back", true},
        WriteFailureCase{"FlushFails", -1, 0, 0,
                         "cannot flush the stamp to disk: Input/output error; the original bytes were written back",
                         true},
        // Nothing can be undone: the whole stamp stays, never a part.
        WriteFailureCase{"FlushAndWriteBackFail", 1, 0, 0,
                         "cannot flush the stamp to disk: Input/output error; writing the original bytes back "
                         "failed too: Input/output error",
                         false}),
    [](const ::testing::TestParamInfo<WriteFailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirax
