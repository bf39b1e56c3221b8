// The end of a program whose standard output carries its result (a help
// text, a verdict): what was printed must have reached the file, or the
// run failed.
#pragma once

namespace mirax {

// Flushes standard output. Returns `status`, or 1 after saying on standard
// error ("PROGRAM: cannot write to standard output: REASON") that the
// output could not be written.
[[nodiscard]] int finish_standard_output(const char* program, int status);

}  // namespace mirax
