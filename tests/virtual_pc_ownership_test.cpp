// The virtual PC's count of accesses to memory nobody holds.
#include <gtest/gtest.h>

#include "pc/virtual_pc.h"

namespace mirax {
namespace {

TEST(VirtualPcOwnership, CountsEveryAccessOutsideHeldBlocksAndVideoMemory) {
    Pc pc;
    uint16_t a = 0, b = 0;
    ASSERT_TRUE(pc.allocate(2, &a));
    ASSERT_TRUE(pc.allocate(1, &b));  // right after a
    struct Access {
        uint16_t segment, offset;
        bool stray;
    };
    const Access before_free[] = {
        {a, 0, false},           {a, 31, false},
        {b, 15, false},                                        // inside the two blocks
        {b, 16, true},           {uint16_t(a - 1), 15, true},  // one byte either side
        {0xA000, 0xFFFF, false}, {0xB000, 0, true},            // video window, then unmapped
        {0xB800, 0, false},      {0xB800, 0x7FFF, false},
        {0xC000, 0, true},
    };
    uint64_t expected = 0;
    for (const Access& x : before_free) {
        pc.read(x.segment, x.offset);
        pc.write(x.segment, x.offset, 0);
        expected += x.stray ? 2 : 0;
        EXPECT_EQ(pc.stray_accesses(), expected) << std::hex << x.segment << ":" << x.offset;
    }
    pc.free(a);
    pc.read(a, 0);
    EXPECT_EQ(pc.stray_accesses(), expected + 1);  // a freed block belongs to nobody
    pc.read(b, 0);
    EXPECT_EQ(pc.stray_accesses(), expected + 1);  // its neighbour is still held
}

}  // namespace
}  // namespace mirax
