// What hdrstamp says, the same words on Linux and on DOS: the success
// message, the usage error and one line per way a stamp can stop. Each
// program adds its own line ending and its file layer's error texts.
//
// Freestanding: the Linux hdrstamp and the DOS hdrstamp.exe both compile it.
#pragma once

#include <stdint.h>

#include "stamper/stamp_procedure.h"

namespace mirax {

// Exit statuses of both programs.
constexpr int STAMP_EXIT_DONE = 0;
constexpr int STAMP_EXIT_FAILED = 1;  // refused, or a file operation failed
constexpr int STAMP_EXIT_USAGE = 2;   // an argument was given

constexpr char STAMP_PROGRAM[] = "hdrstamp";
constexpr char STAMP_TARGET[] = "mirax.exe";
// Printed on success, with no line ending: the DOS prompt continues on the
// same line.
constexpr char STAMP_DONE_MESSAGE[] = "Modification complete";
// The error line for any argument: the name is fixed, and an argument most
// likely names another file, which must not lead to mirax.exe being
// stamped instead. The argument follows after ": ".
constexpr char STAMP_USAGE_ERROR[] = "takes no arguments (it stamps mirax.exe in the current directory)";
constexpr char STAMP_MESSAGE_FAILED[] = "stamped, but the message could not be written";

// A line of text built in a fixed buffer; what does not fit is cut off.
class MessageText {
public:
    static constexpr uint16_t CAPACITY = 255;

    void append(const char* text);
    void append_number(uint32_t value);
    const char* c_str() const { return text_; }
    uint16_t size() const { return length_; }

private:
    char text_[CAPACITY + 1] = {};
    uint16_t length_ = 0;
};

// Appends the words for a file layer's error code.
using ErrorText = void (*)(int error, MessageText& out);

// The reason of a stamp that stopped, without the file name: for example
// "cannot write: Input/output error; the original bytes were written back".
void describe_outcome(const StampOutcome& outcome, ErrorText error_text, MessageText& out);

// "hdrstamp: NAME: REASON" for the error line.
void start_error_line(const char* name, MessageText& out);

}  // namespace mirax
