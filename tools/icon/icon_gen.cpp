// Renders the desktop icon from the intro itself: the top-left corner of the
// picture (the M of the logo over the frame and the grid) as the scene shows
// it once the grid is lit, without the lens, scaled up with sharp pixels.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"
#include "picture/dac_colour.h"
#include "picture/png_image.h"
#include "tools/generator_runner.h"

namespace {

using namespace mirax;

// The M spans columns 11..82: an 84-pixel square centred on it, tripled and
// framed in black to 256x256.
constexpr int CROP_X = 5;
constexpr int CROP_Y = 1;
constexpr int CROP_SIZE = 84;
constexpr int SCALE = 3;
constexpr int ICON_SIZE = 256;
constexpr int MARGIN = (ICON_SIZE - CROP_SIZE * SCALE) / 2;
constexpr uint32_t FRAME = 2;  // the first frame whose DAC shows the grid

class Grab : public PcObserver {
public:
    explicit Grab(const Intro& intro) : intro_(intro) {}
    void on_retrace(Pc& pc, uint32_t frames_done) override {
        if (frames_done != FRAME) return;
        const uint8_t* shadow = pc.segment_memory(intro_.canvas.shadow_segment);
        picture.assign(shadow, shadow + MODE13H_BYTES);
        dac.assign(pc.dac().begin(), pc.dac().end());
        pc.key_byte(ESC_MAKE_CODE);
    }
    std::vector<uint8_t> picture;
    std::vector<uint8_t> dac;

private:
    const Intro& intro_;
};

}  // namespace

int main(int argc, char** argv) {
    return generator::run(argc, argv, "icon_gen OUTPUT.png", 1, [](const generator::Arguments& args) {
        Pc pc;
        auto intro = std::make_unique<Intro>();
        Grab grab(*intro);
        pc.set_observer(&grab);
        intro_main(pc, *intro);
        if (grab.picture.empty()) throw generator::Failure{"icon_gen: the intro ended before frame " + std::to_string(FRAME)};
        std::vector<uint8_t> rgb(size_t(ICON_SIZE) * ICON_SIZE * 3, 0);
        for (int y = 0; y < CROP_SIZE * SCALE; ++y) {
            for (int x = 0; x < CROP_SIZE * SCALE; ++x) {
                uint8_t colour = grab.picture[size_t((CROP_Y + y / SCALE) * MODE13H_WIDTH + CROP_X + x / SCALE)];
                size_t at = (size_t(y + MARGIN) * ICON_SIZE + size_t(x + MARGIN)) * 3;
                for (int k = 0; k < 3; ++k) rgb[at + size_t(k)] = dac_to_8bit(grab.dac[colour * 3 + k]);
            }
        }
        const std::string error = write_rgb_png(args[0], rgb.data(), ICON_SIZE, ICON_SIZE);
        if (!error.empty()) throw generator::Failure{error};
    });
}
