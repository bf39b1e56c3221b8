// hdrstamp.exe: the distributor's tool on DOS. Stamps mirax.exe in the
// current directory with the same checks, words and return codes as the
// Linux hdrstamp; lines end in CR LF, errors go to standard error.
#include <stdint.h>

#include "dos/hdrstamp/dos_file.h"
#include "stamper/messages.h"

// The command tail that the start-up code copies from the PSP: its length,
// then the text, ended by a carriage return.
extern "C" uint8_t hdrstamp_command_tail[128];

namespace mirax {
namespace {

constexpr uint8_t COMMAND_TAIL_MAX = 126;  // bytes of text after the length

// The program's lines, built outside the 1024-byte stack.
MessageText error_line;
MessageText argument;

uint16_t text_length(const char* text) {
    uint16_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

// The first word of the command tail into `argument`; false when the tail
// holds only blanks.
bool first_argument() {
    uint8_t length = hdrstamp_command_tail[0];
    if (length > COMMAND_TAIL_MAX) length = COMMAND_TAIL_MAX;
    const uint8_t* text = hdrstamp_command_tail + 1;
    uint8_t i = 0;
    while (i < length && is_blank(text[i])) ++i;
    if (i == length || text[i] == '\r') return false;
    char word[COMMAND_TAIL_MAX + 1] = {};
    uint8_t n = 0;
    while (i < length && !is_blank(text[i]) && text[i] != '\r') word[n++] = char(text[i++]);
    argument.append(word);
    return true;
}

// Shows the line built in `error_line` on standard error.
void show_error_line() {
    error_line.append("\r\n");
    // Where standard error cannot take the line there is nowhere left to
    // say so; the exit status still tells.
    (void)dos_write_handle(DOS_STDERR, error_line.c_str(), error_line.size());
}

int stamp_main() {
    if (first_argument()) {
        error_line.append(STAMP_PROGRAM);
        error_line.append(": ");
        error_line.append(STAMP_USAGE_ERROR);
        error_line.append(": ");
        error_line.append(argument.c_str());
        show_error_line();
        return STAMP_EXIT_USAGE;
    }
    const StampOutcome outcome = stamp_dos_file(STAMP_TARGET);
    if (!outcome.stamped()) {
        start_error_line(STAMP_TARGET, error_line);
        describe_outcome(outcome, dos_error_text, error_line);
        show_error_line();
        return STAMP_EXIT_FAILED;
    }
    if (const int error = dos_write_handle(DOS_STDOUT, STAMP_DONE_MESSAGE, text_length(STAMP_DONE_MESSAGE))) {
        start_error_line(STAMP_TARGET, error_line);
        error_line.append(STAMP_MESSAGE_FAILED);
        error_line.append(": ");
        dos_error_text(error, error_line);
        show_error_line();
        return STAMP_EXIT_FAILED;
    }
    return STAMP_EXIT_DONE;
}

}  // namespace
}  // namespace mirax

extern "C" uint8_t hdrstamp_dos_main() { return uint8_t(mirax::stamp_main()); }
