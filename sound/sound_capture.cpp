#include "sound/sound_capture.h"

#include "files/replace_file.h"
#include "sound/opl_chip.h"
#include "sound/vgm_file.h"
#include "sound/wav_file.h"

namespace mirax {

std::string SoundRecorder::write_files(const SoundFiles& files, uint32_t frames_done) const {
    uint32_t end_frame = frames_done + 1;
    if (!files.wav_path.empty()) {
        auto chip = make_opl_chip(files.emulator, files.wav_rate_hz);
        if (!chip) return "unknown OPL emulator '" + files.emulator + "'";
        std::string e = write_opl_wav(files.wav_path, *chip, writes_, end_frame, files.wav_rate_hz);
        if (!e.empty()) return e;
    }
    if (!files.vgm_path.empty()) {
        // A loop back to the second pass is seamless only once the file holds
        // that whole pass; a shorter run plays once and ends.
        bool whole_second_pass = end_frame >= TUNE_SECOND_PASS_FRAME + TUNE_PASS_FRAMES;
        VgmFile vgm = build_vgm(writes_, end_frame, whole_second_pass ? TUNE_SECOND_PASS_FRAME : 0);
        if (!vgm.error.empty()) return "cannot write " + files.vgm_path + ": " + vgm.error;
        std::string e = write_file_replacing(files.vgm_path, vgm.bytes);
        if (!e.empty()) return e;
    }
    return {};
}

}  // namespace mirax
