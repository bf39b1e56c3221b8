// Renders the desktop icon from the intro itself: the top-left corner of the
// picture (the M of the logo over the frame and the grid) as the scene shows
// it once the grid is lit, without the lens, scaled up by a whole factor
// (sharp pixels) and framed in black. By default 256x256; the web page's
// manifest also takes one of 512x512 and a maskable one, whose content
// keeps within the circle a launcher may cut it to.
//
//   icon_gen OUTPUT.png [SIZE [maskable]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "intro/core/services.h"
#include "intro/intro.h"
#include "pc/virtual_pc.h"
#include "picture/dac_colour.h"
#include "picture/png_image.h"
#include "tools/generator_runner.h"

namespace {

using namespace mirax;

// The M spans columns 11..82: an 84-pixel square centred on it.
constexpr int CROP_X = 5;
constexpr int CROP_Y = 1;
constexpr int CROP_SIZE = 84;
constexpr int DEFAULT_SIZE = 256;
constexpr int LARGEST_SIZE = 4096;
constexpr uint32_t FRAME = 2;  // the first frame whose DAC shows the grid
constexpr const char* USAGE = "icon_gen OUTPUT.png [SIZE [maskable]]";

// The whole factor the crop is scaled by in an icon of `size` pixels. A
// maskable icon's safe zone is the centred circle of 80% of its size, which
// holds a square of 0.8 / sqrt(2) of it, just over 0.565 (113/200 is under).
int scale_for(int size, bool maskable) { return maskable ? size * 113 / 200 / CROP_SIZE : size / CROP_SIZE; }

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
    return generator::run(argc, argv, USAGE, 1, 3, [](const generator::Arguments& args) {
        const int size = args.size() >= 2 ? std::atoi(args[1].c_str()) : DEFAULT_SIZE;
        const bool maskable = args.size() == 3 && args[2] == "maskable";
        if ((args.size() == 3 && !maskable) || size > LARGEST_SIZE || size < 1 || scale_for(size, maskable) < 1) {
            throw generator::Failure{std::string("usage: ") + USAGE + " (SIZE up to " + std::to_string(LARGEST_SIZE) +
                                     ", room for " + std::to_string(CROP_SIZE) + " pixels)"};
        }
        const int scale = scale_for(size, maskable);
        const int margin = (size - CROP_SIZE * scale) / 2;
        Pc pc;
        auto intro = std::make_unique<Intro>();
        Grab grab(*intro);
        pc.set_observer(&grab);
        intro_main(pc, *intro);
        if (grab.picture.empty())
            throw generator::Failure{"icon_gen: the intro ended before frame " + std::to_string(FRAME)};
        std::vector<uint8_t> rgb(size_t(size) * size_t(size) * 3, 0);
        for (int y = 0; y < CROP_SIZE * scale; ++y) {
            for (int x = 0; x < CROP_SIZE * scale; ++x) {
                uint8_t colour = grab.picture[size_t((CROP_Y + y / scale) * MODE13H_WIDTH + CROP_X + x / scale)];
                size_t at = (size_t(y + margin) * size_t(size) + size_t(x + margin)) * 3;
                for (int k = 0; k < 3; ++k) rgb[at + size_t(k)] = dac_to_8bit(grab.dac[colour * 3 + k]);
            }
        }
        const std::string error = write_rgb_png(args[0], rgb.data(), size, size);
        if (!error.empty()) throw generator::Failure{error};
    });
}
