// The capture's sound files against AdPlug: its VGM player must hear the
// VGM exactly as our WAV sounds, and the emulators must all sound.
#include <adplug/adplug.h>
#include <adplug/nemuopl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "audio_support.h"
#include "files/replace_file.h"
#include "intro/intro.h"
#include "sound/dc_blocker.h"
#include "sound/opl_chip.h"
#include "sound/opl_render.h"
#include "sound/sound_capture.h"
#include "sound/stereo_mix.h"
#include "sound/vgm_file.h"
#include "sound/wav_file.h"
#include "tests/scratch_dir.h"

namespace mirax {
namespace {

// Two notes on channel 0 with a gap longer than one 16-bit VGM wait.
const std::vector<OplFrameWrite> TWO_NOTES = {
    {0, 0x01, 0x20},  {0, 0x20, 0x01},  {0, 0x23, 0x01},  {0, 0x40, 0x10},   {0, 0x43, 0x00},   {0, 0x60, 0xF2},
    {0, 0x63, 0xF2},  {0, 0x80, 0x74},  {0, 0x83, 0x74},  {0, 0xC0, 0x06},   {1, 0xA0, 0x6B},   {1, 0xB0, 0x31},
    {40, 0xB0, 0x11}, {41, 0xA0, 0x98}, {41, 0xB0, 0x32}, {250, 0xB0, 0x12}, {251, 0xE3, 0x01}, {251, 0xB0, 0x2E},
};

// AdPlug's own VGM player into Nuked OPL3 at 44100 Hz: rate / refresh
// samples after each update, the fraction carried to the next; the whole
// stream then goes through the card's output stage, as ours does.
std::vector<int16_t> play_with_adplug(const std::string& vgm_path) {
    CNemuopl opl(44100);
    DcBlocker output_stage(44100);
    std::unique_ptr<CPlayer> player(CAdPlug::factory(vgm_path, &opl));
    if (!player) {
        ADD_FAILURE() << "AdPlug does not take " << vgm_path;
        return {};
    }
    std::vector<int16_t> mono;
    std::vector<short> stereo;
    double owed = 0;
    while (player->update()) {
        owed += 44100.0 / player->getrefresh();
        long n = std::lround(owed);
        owed -= double(n);
        stereo.resize(2 * size_t(n));
        opl.update(stereo.data(), int(n));
        size_t at = mono.size();
        mono.resize(at + size_t(n));
        mix_stereo_to_mono(stereo.data(), mono.data() + at, size_t(n));
        output_stage.process(mono.data() + at, size_t(n));
        if (mono.size() > 44100u * 600) {
            ADD_FAILURE() << "the player never reaches the end";
            break;
        }
    }
    return mono;
}

int64_t energy(const std::vector<int16_t>& samples) {
    int64_t sum = 0;
    for (int16_t s : samples) sum += std::abs(int(s));
    return sum;
}

void expect_same_samples(const std::vector<int16_t>& ours, const std::vector<int16_t>& adplug) {
    ASSERT_EQ(ours.size(), adplug.size());
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], adplug[i]) << "first difference at sample " << i;
}

TEST(AdplugAgrees, ItsVgmPlayerSoundsOurVgmLikeOurWav) {
    const ScratchDir dir("mirax-audio");
    auto chip = make_opl_chip("nuked", 44100);
    ASSERT_EQ(write_opl_wav(dir.at("t.wav"), *chip, TWO_NOTES, 300, 44100), "");
    VgmFile vgm = build_vgm(TWO_NOTES, 300, 120);
    ASSERT_EQ(write_file_replacing(dir.at("t.vgm"), vgm.bytes), "");
    std::vector<int16_t> ours = read_wav(dir.at("t.wav"));
    EXPECT_GT(energy(ours), 1000000) << "the fixture should sound";
    expect_same_samples(ours, play_with_adplug(dir.at("t.vgm")));
}

TEST(AdplugAgrees, OnTheFilesOfMiraxCapture) {
    const ScratchDir dir("mirax-audio");
    const uint32_t frames = 600;
    ASSERT_EQ(run_capture("--frames 600 --rate 44100 --wav " + dir.at("t.wav") + " --vgm " + dir.at("t.vgm")), 0);
    int rate = 0;
    std::vector<int16_t> ours = read_wav(dir.at("t.wav"), &rate);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(ours.size(), sample_of_frame(frames + 1, 44100));
    expect_same_samples(ours, play_with_adplug(dir.at("t.vgm")));
}

// The capture's VGM against the writes the virtual PC reported in the same
// run: nothing lost, each at its frame; the tune's second pass repeats its
// first, and the loop begins where that pass does.
TEST(CaptureVgm, HoldsEveryWriteOfTheRunAndLoopsAtTheSecondPass) {
    const ScratchDir dir("mirax-audio");
    const uint32_t frames = 2 * 4096 + 1;
    ASSERT_EQ(run_capture("--frames 8193 --vgm " + dir.at("t.vgm")), 0);
    std::vector<uint8_t> file = read_bytes(dir.at("t.vgm"));
    std::vector<VgmCommand> commands = parse_vgm_commands(file);

    Pc pc;
    auto intro = std::make_unique<Intro>();
    OplWriteLog log(frames);
    pc.set_observer(&log);
    intro_main(pc, *intro);
    ASSERT_EQ(pc.frames_done(), frames);
    // The shutdown's chip set-up (its last 107 writes) ends the file, after
    // the last frame rather than inside it.
    ASSERT_GT(log.writes.size(), 107u);
    for (size_t i = log.writes.size() - 107; i < log.writes.size(); ++i) ++log.writes[i].frame;
    EXPECT_EQ(vgm_writes(commands), timed_writes(log.writes, 44100));
    ASSERT_GT(commands.size(), 108u);
    for (size_t i = commands.size() - 108; i + 1 < commands.size(); ++i) EXPECT_EQ(commands[i].code, 0x5A);

    EXPECT_EQ(le32(file, 0x18), sample_of_frame(frames + 1, 44100));
    uint64_t sample = 0;
    uint64_t loop_sample = UINT64_MAX;
    for (const VgmCommand& c : commands) {
        if (c.offset == 0x1C + le32(file, 0x1C)) loop_sample = sample;
        sample += c.wait;
    }
    EXPECT_EQ(loop_sample, sample_of_frame(TUNE_SECOND_PASS_FRAME, 44100));
    EXPECT_EQ(le32(file, 0x20), sample_of_frame(frames + 1, 44100) - loop_sample);

    // Frame by frame from the VGM's own samples.
    auto frame_of = [](uint64_t s) {
        uint32_t f = uint32_t(s * 125875 / (44100ull * 1796));
        while (sample_of_frame(f, 44100) < s) ++f;
        EXPECT_EQ(sample_of_frame(f, 44100), s) << "a write between frames";
        return f;
    };
    std::vector<OplFrameWrite> first;
    std::vector<OplFrameWrite> second;
    for (const TimedWrite& w : vgm_writes(commands)) {
        uint32_t f = frame_of(w.sample);
        if (f >= 1 && f <= 4096) first.push_back({f, w.reg, w.value});
        if (f >= 4097 && f <= 8192) second.push_back({f - 4096, w.reg, w.value});
    }
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_TRUE(first[i].frame == second[i].frame && first[i].reg == second[i].reg &&
                    first[i].value == second[i].value)
            << "write " << i << " of the second pass differs";
    }
}

TEST(OplEmulators, EveryNamedEmulatorSoundsAndUnknownNamesAreRefused) {
    for (const char* name : {"nuked", "dosbox", "ken", "mame"}) {
        ASSERT_TRUE(is_opl_emulator(name));
        auto chip = make_opl_chip(name, 22050);
        ASSERT_TRUE(chip) << name;
        std::vector<int16_t> samples;
        render_opl_writes(*chip, TWO_NOTES, 100, 22050, [&](const int16_t* s, size_t n) {
            samples.insert(samples.end(), s, s + n);
            return true;
        });
        // Silent before the first key-on, sounding after it.
        std::vector<int16_t> before(samples.begin(), samples.begin() + sample_of_frame(1, 22050));
        std::vector<int16_t> after(samples.begin() + sample_of_frame(2, 22050), samples.end());
        EXPECT_EQ(energy(before), 0) << name;
        EXPECT_GT(energy(after), 100000) << name;
    }
    EXPECT_FALSE(is_opl_emulator("opl3"));
    EXPECT_EQ(make_opl_chip("", 44100), nullptr);
    EXPECT_EQ(opl_emulator_names(), "nuked, dosbox, ken, mame");
}

}  // namespace
}  // namespace mirax
