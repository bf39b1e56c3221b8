#include "intro/effects/text_writer.h"

namespace mirax {

void text_step(TextWriter& writer, const GlyphRenderer& renderer, const Canvas& canvas,
               PageMelt& melt) {
    (void)writer;
    (void)renderer;
    (void)canvas;
    (void)melt;
}

}  // namespace mirax
