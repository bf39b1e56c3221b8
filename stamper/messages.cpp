/*
 * Builds the error line piece by piece in a fixed buffer, without allocating. The start of the
 * line and the reason are separate steps, so the start must be appended first. The reason comes
 * from the step that stopped the stamp, and a failed write or flush also gets the result of the
 * undo. Wording for error codes comes from the caller's function, which appends to the same
 * buffer.
 */
#include "stamper/messages.h"

namespace mirax {

void MessageText::append(const char* text) {
    while (*text != '\0' && length_ < CAPACITY) text_[length_++] = *text++;
    // The array has one byte more than CAPACITY, so the terminator fits even when the text was cut
    // off at 255 characters.
    text_[length_] = '\0';
}

void MessageText::append_number(uint32_t value) {
    char digits[10];
    int count = 0;
    // The digits come out lowest first, 407 as 7, 0, 4, and are reversed below. Testing at the end
    // lets 0 yield one digit; the largest 32-bit value needs ten.
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[11];
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    text[count] = '\0';
    append(text);
}

namespace {

void append_error(const char* what, int error, ErrorText error_text, MessageText& out) {
    out.append(what);
    out.append(": ");
    error_text(error, out);
}

}  // namespace

void describe_outcome(const StampOutcome& outcome, ErrorText error_text, MessageText& out) {
    switch (outcome.step) {
    case StampStep::Stamped: return;
    case StampStep::NoSuchFile: out.append("no such file"); return;
    case StampStep::IsADirectory: out.append("is a directory, not an MZ executable"); return;
    case StampStep::NotARegularFile: out.append("not a regular file"); return;
    case StampStep::Open: append_error("cannot open for reading and writing", outcome.error, error_text, out); return;
    case StampStep::Examine: append_error("cannot examine", outcome.error, error_text, out); return;
    case StampStep::Read: append_error("cannot read", outcome.error, error_text, out); return;
    case StampStep::Refused: out.append(verdict_reason(outcome.verdict)); return;
    // The steps that return have no undo to report; here the stamp is already on disk. Only Write
    // and Flush break out, to reach the second switch.
    case StampStep::Close:
        append_error("stamped and flushed, but closing failed", outcome.error, error_text, out);
        return;
    case StampStep::Write: append_error("cannot write", outcome.error, error_text, out); break;
    case StampStep::Flush: append_error("cannot flush the stamp to disk", outcome.error, error_text, out); break;
    }
    switch (outcome.undo) {
    case UndoStep::NothingWritten: break;
    case UndoStep::Restored: out.append("; the original bytes were written back"); break;
    case UndoStep::WriteBackFailed:
        append_error("; writing the original bytes back failed too", outcome.undo_error, error_text, out);
        break;
    case UndoStep::FlushBackFailed:
        append_error("; flushing the original bytes back failed too", outcome.undo_error, error_text, out);
        break;
    }
}

void start_error_line(const char* name, MessageText& out) {
    out.append(STAMP_PROGRAM);
    out.append(": ");
    out.append(name);
    out.append(": ");
}

}  // namespace mirax
