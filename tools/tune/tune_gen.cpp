// tune_gen: turns the tune's note lists (intro/assets/tune.txt) into the
// track bytes the sequencer plays.
//
// Source format, one statement per line; a word starting with '#' starts a
// comment:
//   track N            starts channel N's track (0..7, in order)
//   repeat K ... end   plays the enclosed lines K times (no nesting)
//   PITCH[:ROWS]       a note, e.g. D#4:2; without :ROWS it keeps the length
//   r[:ROWS]           a rest
//   |                  a bar line, for the reader only
// PITCH is C# D D# E E# F F# G G# A A# B followed by the block 0..7, or
// "hi" plus the block for the table's word above B. A length byte is
// written at the start of each track and wherever the length changes; an
// end marker closes each track.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/generator_runner.h"

namespace {

constexpr int TRACKS = 8;
constexpr int REST_INDEX = 12;

struct Event {
    int note_byte = 0;
    int rows = 0;
};

struct Track {
    std::vector<Event> events;
    bool present = false;
};

int pitch_index(const std::string& name) {
    static const char* NAMES[] = {"C#", "D", "D#", "E", "E#", "F#", "G", "G#", "A", "A#", "B", "hi"};
    if (name == "F") return 4;
    for (int i = 0; i < 12; ++i)
        if (name == NAMES[i]) return i;
    return -1;
}

class Parser {
public:
    explicit Parser(std::string path) : path_(std::move(path)) {}

    [[noreturn]] void fail(int line, const std::string& message) const { generator::fail_at(path_, line, message); }

    void parse(std::istream& in, Track (&tracks)[TRACKS]) {
        std::string text;
        int line = 0;
        int current = -1;
        int length = 0;  // rows of the last event, 0 before the first
        bool in_repeat = false;
        int repeat_count = 0;
        int repeat_line = 0;
        std::vector<Event> body;
        while (std::getline(in, text)) {
            ++line;
            std::istringstream words(text);
            std::string word;
            std::vector<std::string> tokens;
            while (words >> word && word[0] != '#') tokens.push_back(word);
            if (tokens.empty()) continue;
            if (tokens[0] == "track") {
                if (in_repeat) fail(line, "track inside a repeat (missing end)");
                if (tokens.size() != 2) fail(line, "expected: track N");
                int n = -1;
                try {
                    n = std::stoi(tokens[1]);
                } catch (...) {
                }
                if (n != current + 1 || n >= TRACKS) {
                    fail(line, "expected track " + std::to_string(current + 1));
                }
                current = n;
                tracks[n].present = true;
                length = 0;
                continue;
            }
            if (current < 0) fail(line, "events before the first track line");
            if (tokens[0] == "repeat") {
                if (in_repeat) fail(line, "nested repeat");
                if (tokens.size() != 2) fail(line, "expected: repeat K");
                try {
                    repeat_count = std::stoi(tokens[1]);
                } catch (...) {
                    repeat_count = 0;
                }
                if (repeat_count < 1 || repeat_count > 999) fail(line, "bad repeat count");
                in_repeat = true;
                repeat_line = line;
                body.clear();
                continue;
            }
            if (tokens[0] == "end") {
                if (!in_repeat || tokens.size() != 1) fail(line, "end without repeat");
                for (int k = 0; k < repeat_count; ++k)
                    tracks[current].events.insert(tracks[current].events.end(), body.begin(), body.end());
                in_repeat = false;
                continue;
            }
            for (const std::string& token : tokens) {
                if (token == "|") continue;
                Event event;
                parse_event(line, token, length, event);
                length = event.rows;
                (in_repeat ? body : tracks[current].events).push_back(event);
            }
        }
        if (in_repeat) fail(repeat_line, "repeat without end");
        for (int t = 0; t < TRACKS; ++t) {
            if (!tracks[t].present || tracks[t].events.empty())
                fail(line, "track " + std::to_string(t) + " missing or empty");
        }
    }

private:
    void parse_event(int line, const std::string& token, int length, Event& event) {
        std::string name = token;
        int rows = length;
        const size_t colon = token.find(':');
        if (colon != std::string::npos) {
            name = token.substr(0, colon);
            const std::string digits = token.substr(colon + 1);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 3) {
                fail(line, "bad length in '" + token + "'");
            }
            rows = std::stoi(digits);
            if (rows < 1 || rows > 127) fail(line, "length out of 1..127 in '" + token + "'");
        } else if (rows == 0) {
            fail(line, "first event of a track needs a length: '" + token + "'");
        }
        if (name == "r") {
            event.note_byte = REST_INDEX;
        } else {
            if (name.size() < 2) fail(line, "bad note '" + token + "'");
            const char block = name.back();
            const int index = pitch_index(name.substr(0, name.size() - 1));
            if (index < 0 || block < '0' || block > '7') fail(line, "bad note '" + token + "'");
            event.note_byte = (block - '0') * 16 + index;
            if (event.note_byte == 0) fail(line, "C#0 would be the end marker: '" + token + "'");
        }
        event.rows = rows;
    }

    std::string path_;
};

std::vector<int> encode(const Track& track) {
    std::vector<int> bytes;
    int length = 0;
    for (const Event& event : track.events) {
        if (event.rows != length) bytes.push_back(0x80 + event.rows);
        length = event.rows;
        bytes.push_back(event.note_byte);
    }
    bytes.push_back(0x00);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    return generator::run(argc, argv, "tune_gen SOURCE OUTPUT.cpp", 2, [](const generator::Arguments& args) {
        std::ifstream in(args[0]);
        if (!in) generator::fail_in(args[0], "cannot open");
        Track tracks[TRACKS];
        Parser(args[0]).parse(in, tracks);

        std::ostringstream out;
        out << "// Generated by tools/tune from intro/assets/tune.txt: do not edit.\n"
               "#include \"intro/assets/tune.h\"\n\nnamespace mirax {\n\n";
        std::vector<int> all;
        for (int t = 0; t < TRACKS; ++t) {
            const std::vector<int> bytes = encode(tracks[t]);
            int rows = 0;
            for (const Event& event : tracks[t].events) rows += event.rows;
            out << "static_assert(TRACK_BYTES[" << t << "] == " << bytes.size() << ", \"track " << t
                << " of the tune source is " << bytes.size() << " bytes\");\n";
            out << "static_assert(ROWS_PER_PASS == " << rows << ", \"track " << t << " of the tune source lasts "
                << rows << " rows\");\n";
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        out << "\nconst uint8_t TUNE[TUNE_BYTES] = {";
        for (size_t i = 0; i < all.size(); ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X,", all[i]);
            out << (i % 16 == 0 ? "\n    " : " ") << hex;
        }
        out << "\n};\n\n}  // namespace mirax\n";
        generator::write_output(args[1], out.str());
    });
}
