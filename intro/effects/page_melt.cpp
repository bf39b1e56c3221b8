#include "intro/effects/page_melt.h"

namespace mirax {

void start_melt(PageMelt& melt) {
    melt.melt_flag = 1;
    melt.melt_counter = 0;
}

void melt_step(PageMelt& melt, const Canvas& canvas) {
    (void)canvas;
    ++melt.melt_counter;
    if (melt.melt_counter >= 158) melt.melt_flag = 0;
}

}  // namespace mirax
