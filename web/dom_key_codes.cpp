/*
 * Names that follow a pattern (letters, digits, numpad digits, function keys) are computed from
 * their last characters; the rest are found by a case-sensitive search of a table. Each pattern
 * must match to the end of the name, so NumpadEnter fails the numpad digit test and still reaches
 * the table.
 */
#include "web/dom_key_codes.h"

#include <string.h>

namespace mirax {

namespace {

struct Named {
    const char* name;
    int usage;
};

// The names that are not a letter or a digit, with their usage ids.
const Named NAMED[] = {
    {"Enter", 40},          {"Escape", 41},         {"Backspace", 42},   {"Tab", 43},           {"Space", 44},
    {"Minus", 45},          {"Equal", 46},          {"BracketLeft", 47}, {"BracketRight", 48},  {"Backslash", 49},
    {"Semicolon", 51},      {"Quote", 52},          {"Backquote", 53},   {"Comma", 54},         {"Period", 55},
    {"Slash", 56},          {"CapsLock", 57},       {"ScrollLock", 71},  {"Insert", 73},        {"Home", 74},
    {"PageUp", 75},         {"Delete", 76},         {"End", 77},         {"PageDown", 78},      {"ArrowRight", 79},
    {"ArrowLeft", 80},      {"ArrowDown", 81},      {"ArrowUp", 82},     {"NumLock", 83},       {"NumpadDivide", 84},
    {"NumpadMultiply", 85}, {"NumpadSubtract", 86}, {"NumpadAdd", 87},   {"NumpadEnter", 88},   {"NumpadDecimal", 99},
    {"ControlLeft", 224},   {"ShiftLeft", 225},     {"AltLeft", 226},    {"ControlRight", 228}, {"ShiftRight", 229},
    {"AltRight", 230},
};

// On a match `rest` points into `text` just past the prefix, at the closing NUL if nothing
// follows; on a mismatch it is left unchanged.
bool starts_with(const char* text, const char* prefix, const char*& rest) {
    size_t n = strlen(prefix);
    if (strncmp(text, prefix, n) != 0) return false;
    rest = text + n;
    return true;
}

}  // namespace

int dom_code_to_usb_usage(const char* dom_code) {
    if (!dom_code) return 0;
    const char* rest = nullptr;
    // KeyA..KeyZ are 4..29; Digit1..Digit9 and Digit0 are 30..39; F1..F12
    // are 58..69; Numpad1..Numpad9 and Numpad0 are 89..98.
    if (starts_with(dom_code, "Key", rest) && rest[0] >= 'A' && rest[0] <= 'Z' && rest[1] == 0)
        return 4 + rest[0] - 'A';
    if (starts_with(dom_code, "Digit", rest) && rest[0] >= '0' && rest[0] <= '9' && rest[1] == 0) {
        // Zero follows nine in this numbering, so it needs its own case: Digit1 gives 30, Digit9
        // gives 38, Digit0 gives 39.
        return rest[0] == '0' ? 39 : 30 + rest[0] - '1';
    }
    if (starts_with(dom_code, "Numpad", rest) && rest[0] >= '0' && rest[0] <= '9' && rest[1] == 0) {
        return rest[0] == '0' ? 98 : 89 + rest[0] - '1';
    }
    if (dom_code[0] == 'F' && dom_code[1] >= '1' && dom_code[1] <= '9') {
        int n = dom_code[1] - '0';
        // A second digit must end the name: F12 makes n = 1 * 10 + 2 = 12, while F1x or F123
        // returns 0.
        if (dom_code[2] >= '0' && dom_code[2] <= '9' && dom_code[3] == 0)
            n = n * 10 + dom_code[2] - '0';
        else if (dom_code[2] != 0)
            return 0;
        // F12 gives 57 + 12 = 69; F13 and above give 0.
        return n <= 12 ? 57 + n : 0;
    }
    for (const Named& key : NAMED) {
        if (strcmp(key.name, dom_code) == 0) return key.usage;
    }
    return 0;
}

}  // namespace mirax
